# Powell's own BOBYQA (his published Fortran, as R's minqa package builds
# it) on the bound-constrained problems, with the NPT each problem gives:
# the peer for every NPT (NLopt's BOBYQA always takes 2n + 1). The
# variables are scaled onto -1..+1 as our kernel scales them, so that
# RHOBEG and RHOEND mean the same on both sides.
# usage: Rscript r_peers.R libcvbb_problems.so   (JSON lines on stdout)
args <- commandArgs(trailingOnly = TRUE)
suppressPackageStartupMessages(library(minqa))
dyn.load(args[1])
count <- .C("cvbb_r_box_count", count = integer(1))$count
for (k in seq_len(count) - 1L) {
  n <- .C("cvbb_r_box_size", as.integer(k), n = integer(1))$n
  s <- .C("cvbb_r_box_setup", as.integer(k), n = integer(1), name = strrep(" ", 64), x0 = double(n),
          lo = double(n), hi = double(n), npt = integer(1), rhobeg = double(1), rhoend = double(1))
  centre <- (s$hi + s$lo) / 2
  half <- (s$hi - s$lo) / 2
  evals <- 0L
  objective <- function(z) {
    evals <<- evals + 1L
    .C("cvbb_r_box_eval", as.integer(k), as.double(centre + half * z), f = double(1))$f
  }
  r <- bobyqa((s$x0 - centre) / half, objective, lower = rep(-1, n), upper = rep(1, n),
              control = list(npt = s$npt, rhobeg = s$rhobeg, rhoend = s$rhoend, maxfun = 500 * n, iprint = 0))
  cat(sprintf(paste0('{"group": "bounds", "problem": "%s", "method": "powell-bobyqa", "passes": %d, ',
                     '"f": %.10e, "violation": 0.000e+00, "converged": %s}\n'),
              trimws(s$name), evals, r$fval, if (r$ierr == 0) "true" else "false"))
}
