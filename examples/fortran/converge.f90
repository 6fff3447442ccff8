! Converging two equations from Fortran with cvb's multivariable solver:
!   x1**2 + x2**2 = 2,  x1 = x2   (the root is x1 = x2 = 1).
! Build against an installed prefix:
!   gfortran converge.f90 $(pkg-config --cflags --libs cvbloop)
module circle
  use, intrinsic :: iso_c_binding
  implicit none
contains
  integer(c_int) function equations(n, x, f, user) bind(c)
    integer(c_int64_t), value :: n
    real(c_double), intent(in) :: x(n)
    real(c_double), intent(out) :: f(n)
    type(c_ptr), value :: user
    f(1) = x(1)**2 + x(2)**2 - 2.0_c_double
    f(2) = x(1) - x(2)
    equations = 0
  end function equations
end module circle

program converge
  use, intrinsic :: iso_c_binding
  use cvb_loop
  use circle
  implicit none
  integer(c_int64_t), parameter :: n = 2, kept = 50
  real(c_double) :: x(n) = [0.5_c_double, 0.5_c_double]
  real(c_double), target :: lo(n) = -5.0_c_double, hi(n) = 5.0_c_double, err(kept)
  type(cvb_options) :: opt
  type(cvb_result) :: res
  integer(c_int) :: status
  integer :: k

  call cvb_options_init(opt)
  opt%method = CVB_METHOD_MULTIVAR
  opt%xmin = c_loc(lo)
  opt%xmax = c_loc(hi)
  opt%tol_all = 1.0e-10_c_double
  opt%history_size = kept
  opt%history_err = c_loc(err)

  status = cvb_converge(c_funloc(equations), c_null_ptr, n, x, opt, res)
  print '(a, a, a, i0, a)', 'method ', cvb_method_name(opt%method), ': ', res%passes, ' passes'
  ! The buffers hold the last passes, oldest first.
  do k = 1, int(res%history_len)
    print '(a, i3, a, es10.3)', '  pass', res%passes - res%history_len + k, '  max err/tol', err(k)
  end do
  print '(a, 2f12.8)', 'x =', x
  print '(a)', cvb_message(res)
  if (status /= CVB_CONVERGED) error stop 1
end program converge
