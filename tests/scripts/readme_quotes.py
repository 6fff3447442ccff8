#!/usr/bin/env python3
"""The README quotes the example programs whole: each fenced block that
follows a line `<!-- quote: PATH -->` must equal the file PATH. With
--update the blocks are rewritten from the files instead."""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parents[2]
readme = root / "README.md"
marker = re.compile(r"^<!-- quote: (\S+) -->$")


def main():
    update = "--update" in sys.argv[1:]
    lines = readme.read_text().split("\n")
    out, failures, quotes, k = [], [], 0, 0
    while k < len(lines):
        out.append(lines[k])
        m = marker.match(lines[k])
        k += 1
        if not m:
            continue
        quotes += 1
        path = m.group(1)
        if k >= len(lines) or not lines[k].startswith("```"):
            failures.append(f"{path}: no fenced block after its marker")
            continue
        fence = lines[k]
        end = k + 1
        while end < len(lines) and lines[end] != "```":
            end += 1
        quoted = "\n".join(lines[k + 1:end]) + "\n"
        text = (root / path).read_text()
        if quoted != text:
            failures.append(f"{path}: the README's quote differs from the file")
        out.append(fence)
        out.extend(text.rstrip("\n").split("\n"))
        out.append("```")
        k = end + 1
    if update:
        readme.write_text("\n".join(out))
        print(f"README: {quotes} quotes rewritten")
        return 0
    if quotes == 0:
        failures.append("no quotes found")
    for f in failures:
        print("FAILED:", f, "(tests/scripts/readme_quotes.py --update rewrites them)")
    if not failures:
        print(f"README: {quotes} quotes equal their files")
    return 1 if failures else 0


sys.exit(main())
