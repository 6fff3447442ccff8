"""python3 -m cvb [CASE] [options]: what cvbrun does (python3 -m cvb --help)."""

import sys

from . import _cvb


def main():
    sys.stdout.flush()
    sys.stderr.flush()
    return _cvb.cvbrun(sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
