! Calls the library through its Fortran module, as a Fortran host would.
program direct_client
  use, intrinsic :: iso_c_binding, only: c_int64_t, c_double
  use cvb
  implicit none
  real(c_double) :: x(2), xold(2), f(2), fold(2)
  integer(c_int64_t) :: n
  integer :: failures

  failures = 0
  x = [1.0_c_double, 2.0_c_double]
  f = [0.5_c_double, -2.0_c_double]
  xold = 0
  fold = 0
  n = 2
  call CVB_DIRECT(x, xold, n, f, fold)
  if (x(1) /= 1.5_c_double .or. x(2) /= 0.0_c_double) failures = failures + 1
  if (xold(1) /= 1.0_c_double .or. xold(2) /= 2.0_c_double) failures = failures + 1
  if (fold(1) /= 0.5_c_double .or. fold(2) /= -2.0_c_double) failures = failures + 1

  n = 0
  x = 7
  xold = -1
  call CVB_DIRECT(x, xold, n, f, fold)
  if (xold(1) /= -1.0_c_double .or. x(1) /= 7.0_c_double) failures = failures + 1

  if (failures /= 0) then
    print *, 'fortran client: FAILED', failures
    error stop 1
  end if
  print *, 'fortran client: ok'
end program direct_client
