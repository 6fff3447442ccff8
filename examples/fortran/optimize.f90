! Optimizing from Fortran with cvb's SQP method: Hock and Schittkowski's
! problem 71,
!   minimise x1 x4 (x1 + x2 + x3) + x3
!   subject to x1**2 + x2**2 + x3**2 + x4**2 = 40,  x1 x2 x3 x4 >= 25,
!   1 <= xi <= 5,
! from (1, 5, 5, 1); the optimum is 17.0140173.
! Build against an installed prefix:
!   gfortran optimize.f90 $(pkg-config --cflags --libs cvbloop)
module hs71_model
  use, intrinsic :: iso_c_binding
  implicit none
contains
  integer(c_int) function hs71(n, x, m, f, objective, user) bind(c)
    integer(c_int64_t), value :: n
    real(c_double), intent(in) :: x(n)
    integer(c_int64_t), value :: m
    real(c_double), intent(out) :: f(m)
    real(c_double), intent(out) :: objective
    type(c_ptr), value :: user
    objective = x(1) * x(4) * (x(1) + x(2) + x(3)) + x(3)
    f(1) = sum(x**2) - 40.0_c_double          ! the equality, first
    f(2) = product(x) - 25.0_c_double         ! the inequality, >= 0
    hs71 = 0                                  ! not 0: stop the run
  end function hs71
end module hs71_model

program optimize
  use, intrinsic :: iso_c_binding
  use cvb_loop
  use hs71_model
  implicit none
  integer(c_int64_t), parameter :: n = 4, m = 2, kept = 50
  real(c_double) :: x(n) = [1.0_c_double, 5.0_c_double, 5.0_c_double, 1.0_c_double]
  real(c_double), target :: lo(n) = 1.0_c_double, hi(n) = 5.0_c_double, mult(m), obj(kept)
  type(cvb_opt_options) :: opt
  type(cvb_opt_result) :: res
  integer(c_int) :: status
  integer :: k

  call cvb_opt_options_init(opt)   ! SQP, 2000 passes at most, constraint tolerance 1e-6
  opt%neq = 1
  opt%xmin = c_loc(lo)
  opt%xmax = c_loc(hi)
  opt%multipliers = c_loc(mult)
  opt%history_size = kept
  opt%history_obj = c_loc(obj)

  status = cvb_optimize(c_funloc(hs71), c_null_ptr, n, x, m, opt, res)
  print '(a, a, a, i0, a, i0, a)', 'method ', cvb_opt_method_name(opt%method), ': ', res%passes, ' passes, ', &
    res%iterations, ' iterations'
  ! The buffers hold the last iterations, oldest first.
  do k = 1, int(res%history_len)
    print '(a, i3, a, f14.8)', '  iteration', res%iterations - res%history_len + k, '  objective', obj(k)
  end do
  print '(a, 4f12.8)', 'x =', x
  print '(a, f14.8)', 'objective =', res%objective
  if (res%has_multipliers == 1) print '(a, 2f12.8)', 'multipliers =', mult
  print '(a)', cvb_message(res)
  if (status /= CVB_CONVERGED) error stop 1
  if (abs(res%objective - 17.0140173_c_double) > 1.0e-5_c_double) error stop 2
end program optimize
