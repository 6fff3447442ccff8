"""python3 -m cvb [CASE] [options]: what cvbrun does (python3 -m cvb --help).
python3 -m cvb plot RUN.json -o history.png: a run's history drawn (cvb.plot)."""

import sys


def main():
    if sys.argv[1:2] == ["plot"]:
        from . import plot

        return plot.main(sys.argv[2:])
    from . import _cvb

    sys.stdout.flush()
    sys.stderr.flush()
    return _cvb.cvbrun(sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
