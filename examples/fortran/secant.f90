! One design spec by the bracketing secant method, from Fortran: find X in
! [1, 2] with X**3 - X - 1 = 0. The host evaluates, judges convergence and
! calls CVB_SECANI for the next point until it converges or IGO is 0.
! Build: gfortran secant.f90 $(pkg-config --cflags --libs cvbhost)
! What this program needs of the reference host, which has no Fortran
! module: its reset and the global reals (RMISS is the first).
module refhost_globals
  use, intrinsic :: iso_c_binding, only: c_double
  implicit none
  real(c_double), bind(C, name="HDM_RGLOB") :: HDM_RGLOB(16)
  interface
    subroutine cvbhost_reset() bind(C, name="cvbhost_reset")
    end subroutine cvbhost_reset
  end interface
end module refhost_globals

program secant_host
  use, intrinsic :: iso_c_binding, only: c_int64_t, c_double
  use cvb
  use refhost_globals
  implicit none
  real(c_double) :: x(1), xold(1), f(1), fold(1), tol(1), xmin(1), xmax(1)
  real(c_double) :: rwork(40), rscr(4), rparam(10)
  integer(c_int64_t) :: n, nspec, igo, istat, ic, niwork
  integer(c_int64_t) :: info(20), iwork(20), iscr(4), iparam(10)
  logical :: converged

  call cvbhost_reset()
  x = 1.5_c_double
  xold = 0
  f = 0
  fold = 0
  tol = 1.0e-10_c_double
  xmin = 1
  xmax = 2
  rwork = 0
  rscr = 0
  iwork = 0
  iscr = 0
  n = 1
  nspec = 1
  niwork = 20
  info = 0
  info(1) = 4                 ! diagnostic level
  iparam = 0
  iparam(1) = 50              ! MAXIT
  iparam(4) = 2               ! the bracketing secant
  iparam(5) = 1
  rparam = HDM_RGLOB(1)       ! RMISS: not given, the method's defaults
  igo = 1
  istat = 0
  converged = .false.
  do ic = 1, 50
    f(1) = x(1)**3 - x(1) - 1         ! the flowsheet's spec error
    if (abs(f(1)) < tol(1)) then      ! the host judges convergence
      converged = .true.
      exit
    end if
    call CVB_SECANI(x, xold, n, f, fold, nspec, tol, igo, istat, info, iscr, ic, &
                    rwork, iscr, iwork, niwork, rscr, iscr, iscr, iscr, rparam, iscr, iparam, &
                    iscr, xmin, xmax)
    if (igo /= 1) exit
  end do
  if (.not. converged) then
    print '(a, i0, a, i0)', 'secant: not converged, IGO ', igo, ' ISTAT ', istat
    error stop 1
  end if
  print '(a, f13.10, a, i0, a)', 'secant: X = ', x(1), ' after ', ic, ' evaluations'
end program secant_host
