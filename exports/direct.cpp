/*
 * Binds the caller's C arrays to views of length N and forwards them.
 */
#include "frame/direct.h"
#include "cvb/cvb.h"

extern "C" void CVB_DIRECT(double* X, double* XOLD, const int64_t* N, const double* F, double* FOLD) noexcept {
  const cvb::Int n = *N;
  cvb::CVB_DIRECT({.X = {X, n}, .XOLD = {XOLD, n}, .N = n, .F = {F, n}, .FOLD = {FOLD, n}});
}
