#!/usr/bin/python3
"""CPU time against elapsed time of whole program runs, for two or more
builds in interleaved rounds (a threaded BLAS's idle pool shows as CPU time
well above the elapsed time).

    python3 bench/cpu_elapsed.py BIN_A,BIN_B [args...]    (ROUNDS=15 by default)

e.g. python3 bench/cpu_elapsed.py build/cvbrun,other/build/cvbrun cavett --quiet --report /tmp/c.rpt
"""
import os
import resource
import statistics
import subprocess
import sys
import time

bins = sys.argv[1].split(",")
args = sys.argv[2:]
runs = {b: [] for b in bins}
for r in range(int(os.environ.get("ROUNDS", "15"))):
    for b in (bins if r % 2 == 0 else bins[::-1]):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        t0 = time.perf_counter()
        subprocess.run([b] + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        elapsed = time.perf_counter() - t0
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        runs[b].append((elapsed, cpu))
for b in bins:
    e = statistics.median(x[0] for x in runs[b])
    c = statistics.median(x[1] for x in runs[b])
    ratio = statistics.median(x[1] / x[0] for x in runs[b])
    print("%s: elapsed %.1f ms, CPU %.1f ms, CPU / elapsed %.2f (medians)" % (b, e * 1e3, c * 1e3, ratio))
