#!/usr/bin/env bash
# Checks that every C and C++ line changed since the tree was formatted
# follows .clang-format; lines nobody touched are left as they are, so a
# newer clang-format's small differences do not fail unrelated work.
#   scripts/check-format.sh         check (exit 1 on a misformatted line)
#   scripts/check-format.sh --fix   format the changed lines in place
set -euo pipefail
cd "$(dirname "$0")/.."
# The commit that formatted the whole tree.
base=b1815febd2a078b4a8a23c133c9a26b1fc8f3c8f
command -v git-clang-format >/dev/null 2>&1 || command -v clang-format >/dev/null 2>&1 || {
  echo "check-format.sh: clang-format is not installed (Debian: clang-format); skipped" >&2
  exit 0
}
if ! git cat-file -e "$base^{commit}" 2>/dev/null; then
  echo "check-format.sh: the formatting commit is not in this clone (shallow?); skipped" >&2
  exit 0
fi
ext=c,h,cc,cpp,hpp
if [ "${1:-}" = --fix ]; then
  git clang-format --extensions "$ext" "$base" -- || true
  exit 0
fi
out=$(git clang-format --diff --extensions "$ext" "$base" -- 2>&1 || true)
case "$out" in
  ""|*"no modified files to format"*|*"did not modify any files"*)
    echo "format: every line changed since $(git rev-parse --short "$base") follows .clang-format"; exit 0 ;;
esac
printf '%s\n' "$out"
echo "check-format.sh: the lines above do not follow .clang-format; scripts/check-format.sh --fix formats them" >&2
exit 1
