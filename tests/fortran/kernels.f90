! Every kernel through the Fortran module, driven as a Fortran host drives
! it: evaluate a closed-form "flowsheet" at X, call with IC = 1, 2, ...,
! stop where the kernel or the host's own test says so, check the answer.
! Unread positions get a one-element array of any type.
module flowsheets
  use, intrinsic :: iso_c_binding, only: c_double
  implicit none
contains
  ! x1^2 + x2^2 = 5 and x1 - x2 = -1: the root (1, 2).
  subroutine circle_line(x, f)
    real(c_double), intent(in) :: x(2)
    real(c_double), intent(out) :: f(2)
    f(1) = x(1)**2 + x(2)**2 - 5.0_c_double
    f(2) = x(1) - x(2) + 1.0_c_double
  end subroutine circle_line
end module flowsheets

program kernels_client
  use, intrinsic :: iso_c_binding, only: c_int64_t, c_double
  use cvb
  use refhost_f
  use flowsheets
  implicit none
  ! What the host passes in the positions nobody reads: arrays of any type.
  integer(c_int64_t) :: u(1) = 0
  real(c_double) :: ru(1) = 0

  call mltvar_case()
  call single_spec_case(1_c_int64_t, 'CVB_SECANI plain')
  call single_spec_case(2_c_int64_t, 'CVB_SECANI bracketing')
  call single_spec_case(0_c_int64_t, 'CVB_INHALF')
  call bryspc_case()
  call brynew_case()
  call optcpx_case()
  call optbqa_case()
  call optiph_case()

  if (failures /= 0) then
    print *, 'fortran kernels client: FAILED', failures
    error stop 1
  end if
  print *, 'fortran kernels client: ok'

contains

  logical function near(a, b, tol)
    real(c_double), intent(in) :: a, b, tol
    near = abs(a - b) <= tol
  end function near

  ! Multivariable solver: parameters all missing (defaults), weights 1.
  subroutine mltvar_case()
    integer(c_int64_t), parameter :: n = 2
    real(c_double) :: x(n), xold(n), f(n), fold(n), tol(n), xmin(n), xmax(n)
    real(c_double) :: rwork(6 + n), rscr(n * n), rparam(16 + n)
    integer(c_int64_t) :: iwork(6), iscr(1), iparam(1), info(10), igo, istat, ic, nspec
    call cvbhost_reset()
    x = [0.8_c_double, 1.8_c_double]
    tol = 1.0e-8_c_double
    xmin = -rmiss()
    xmax = rmiss()
    rparam = rmiss()
    rwork = 0
    rscr = 0
    iwork = 0
    info = 0
    info(1) = 4
    nspec = 0
    igo = 1
    istat = 0
    do ic = 1, 100
      call circle_line(x, f)
      call CVB_MLTVAR(x, xold, n, f, fold, nspec, tol, igo, istat, info, u, ic, rwork, u, &
                      iwork, u, rscr, u, iscr, u, rparam, u, iparam, u, xmin, xmax)
      if (istat /= CVB_MLTVAR_NEW_POINT) exit
    end do
    call check(igo == 1 .and. istat == CVB_MLTVAR_CONVERGED, 'CVB_MLTVAR converges (ISTAT 0, IGO left)')
    call check(near(x(1), 1.0_c_double, 1.0e-6_c_double) .and. near(x(2), 2.0_c_double, 1.0e-6_c_double), &
               'CVB_MLTVAR reaches the root (1, 2)')
    ! The inverse Jacobian kept in RSCR by columns: J = [2 4; 1 -1] at the root.
    ! A Broyden estimate, near the exact inverse but not on it; the
    ! tolerance still tells the columns from the rows.
    call check(near(rscr(1), 1.0_c_double / 6, 0.1_c_double) .and. &
               near(rscr(2), 1.0_c_double / 6, 0.1_c_double) .and. &
               near(rscr(3), 4.0_c_double / 6, 0.1_c_double) .and. &
               near(rscr(4), -2.0_c_double / 6, 0.1_c_double), 'CVB_MLTVAR inverse Jacobian in RSCR')
    call check(output_has(CH_TRACE, "WE THINK WE'RE FINISHED"), 'CVB_MLTVAR traces its outcome')
  end subroutine mltvar_case

  ! One design spec, x^2 - 2 = 0 on 0..2 from 1; the host stops at |F| <= TOL.
  ! variant 1 or 2: CVB_SECANI with IPARAM(4) = variant; 0: CVB_INHALF.
  subroutine single_spec_case(variant, what)
    integer(c_int64_t), intent(in) :: variant
    character(*), intent(in) :: what
    real(c_double) :: x(1), xold(1), f(1), fold(1), tol(1), xmin(1), xmax(1)
    real(c_double) :: rwork(40), rscr(4), rparam(10)
    integer(c_int64_t) :: iwork(20), iscr(4), iparam(10), info(10), igo, istat, ic, n, niwork
    logical :: converged
    call cvbhost_reset()
    x = 1.0_c_double
    xmin = 0.0_c_double
    xmax = 2.0_c_double
    tol = 1.0e-10_c_double
    rwork = 0
    rscr = 0
    iwork = 0
    iscr = 0
    rparam = rmiss()
    iparam = 0
    iparam(1) = 50  ! MAXIT
    iparam(4) = variant
    iparam(5) = 1
    info = 0
    info(1) = 4
    n = 1
    niwork = 20
    igo = 1
    istat = 0
    converged = .false.
    do ic = 1, 60
      f(1) = x(1)**2 - 2.0_c_double
      if (abs(f(1)) <= tol(1)) then
        converged = .true.
        exit
      end if
      if (variant == 0) then
        call CVB_INHALF(x, xold, n, f, fold, n, tol, igo, istat, info, u, ic, rwork, u, iwork, &
                        niwork, rscr, u, iscr, u, rparam, u, iparam, u, xmin, xmax)
      else
        call CVB_SECANI(x, xold, n, f, fold, n, tol, igo, istat, info, u, ic, rwork, u, iwork, &
                        niwork, rscr, u, iscr, u, rparam, u, iparam, u, xmin, xmax)
      end if
      if (igo == 0) exit
      call check(xold(1) /= x(1), what // ' moves X and keeps the old point in XOLD')
    end do
    call check(converged, what // ' converges on x^2 - 2')
    call check(near(x(1), sqrt(2.0_c_double), 1.0e-9_c_double), what // ' reaches sqrt(2)')
    call check(igo == 1, what // ' leaves IGO 1 on the way')
  end subroutine single_spec_case

  ! Broyden's method for two design specs on the circle and the line.
  subroutine bryspc_case()
    integer(c_int64_t), parameter :: n = 2
    real(c_double) :: x(n), xold(n), f(n), fold(n), tol(n), xmin(n), xmax(n)
    real(c_double) :: rwork(n * n + 3 * n + 1), rscr(n * n + 4 * n), rparam(14 + 2 * n)
    integer(c_int64_t) :: iwork(16), iscr(2 * n), iparam(1), info(10), igo, istat, ic
    logical :: converged
    call cvbhost_reset()
    x = [0.8_c_double, 1.8_c_double]
    xmin = -5.0_c_double
    xmax = 5.0_c_double
    ! Steps below 1.0E-5 relative count as not moving: a host tolerance
    ! finer than the method resolves would end the pass with ISTAT 11.
    tol = 1.0e-4_c_double
    rparam = rmiss()
    rwork = 0
    rscr = 0
    iwork = 0
    iscr = 0
    iparam = 0
    info = 0
    converged = .false.
    do ic = 1, 100
      call circle_line(x, f)
      if (all(abs(f) <= tol)) then
        converged = .true.
        exit
      end if
      igo = 1  ! the host's "continue"; the kernel sets 0 only to give up
      istat = 0
      call CVB_BRYSPC(x, xold, n, f, fold, n, tol, igo, istat, info, u, ic, rwork, u, iwork, u, &
                      rscr, u, iscr, u, rparam, u, iparam, u, xmin, xmax)
      if (igo == 0) exit
      ! Perturbation calls leave ISTAT as passed; steps return 2.
      call check(istat == 0 .or. istat == CVB_BROYDEN_NEW_POINT, 'CVB_BRYSPC returns a point')
    end do
    call check(converged, 'CVB_BRYSPC converges on the circle and the line')
    call check(near(x(1), 1.0_c_double, 1.0e-5_c_double) .and. near(x(2), 2.0_c_double, 1.0e-5_c_double), &
               'CVB_BRYSPC reaches the root (1, 2)')
    call check(xmin(1) == -5.0_c_double .and. xmax(2) == 5.0_c_double, 'CVB_BRYSPC gives the bounds back')
  end subroutine bryspc_case

  ! Broyden solver for a tear stream with a design spec: the recycle
  ! r = 0.5 r + s (tear variable r, F the calculated minus the assumed
  ! value) and the spec r = 3 on the manipulated s; the root (3, 1.5).
  subroutine brynew_case()
    integer(c_int64_t), parameter :: n = 2, nspec = 1
    real(c_double) :: x(n), xold(n), f(n), fold(n), tol(n), xmin(n), xmax(n), calc
    real(c_double) :: rwork(n * n + 10 * n + 16), rscr(n * n + 4 * n + 16), rparam(14 + 2 * n)
    real(c_double) :: p27(n), p28(n), p29(n + 8)
    integer(c_int64_t) :: iwork(16), iscr(2 * n + 16), iparam(16), info(16), igo, istat, ic, p30
    integer(c_int64_t) :: p31(2), p32(2), p33(2), p34(2)
    logical :: converged
    call cvbhost_reset()
    x = [0.0_c_double, 0.5_c_double]
    xmin = [0.0_c_double, 0.0_c_double]
    xmax = [10.0_c_double, 5.0_c_double]
    tol = 1.0e-9_c_double
    rparam = rmiss()
    rparam(6) = 1.0e-10_c_double
    rwork = 0
    rscr = 0
    iwork = 0
    iscr = 0
    iparam = 0
    info = 0
    p29 = 1.0e-9_c_double
    p30 = 0
    p31 = 0
    p32 = 0
    p33 = 0
    p34 = 0
    converged = .false.
    do ic = 1, 100
      calc = 0.5_c_double * x(1) + x(2)
      f = [calc - x(1), calc - 3.0_c_double]
      if (all(abs(f) <= tol)) then
        converged = .true.
        exit
      end if
      p27 = f
      p28 = x
      igo = 1
      istat = 0
      call CVB_BRYNEW(x, xold, n, f, fold, nspec, tol, igo, istat, info, ru, ic, rwork, u, iwork, &
                      ru, rscr, u, iscr, ru, rparam, u, iparam, ru, xmin, xmax, p27, p28, p29, p30, &
                      p31, p32, p33, p34)
      if (igo == 0) exit
    end do
    call check(converged, 'CVB_BRYNEW converges on the recycle with a spec')
    call check(near(x(1), 3.0_c_double, 1.0e-8_c_double) .and. near(x(2), 1.5_c_double, 1.0e-8_c_double), &
               'CVB_BRYNEW reaches (3, 1.5)')
  end subroutine brynew_case

  ! Complex method: (x1 - 1)^2 + (x2 - 2)^2 over 0..3 with x1 + x2 <= 2;
  ! the optimum (0.5, 1.5) on the constraint, objective 0.5.
  subroutine optcpx_case()
    integer(c_int64_t), parameter :: n = 2, m = 1, k = n + 2
    real(c_double) :: x(n), xold(n), f(m), fold(m), xmin(n), xmax(n), fobj
    real(c_double) :: rwork(n + k * (n + m + 1) + 2 * m), rparam(8 + n)
    integer(c_int64_t) :: iwork(8), iparam(4), info(32), igo, istat, ic, kflag, imode, itrace, iterm
    character(:), allocatable :: line
    call cvbhost_reset()
    x = [0.5_c_double, 0.5_c_double]
    xmin = 0.0_c_double
    xmax = 3.0_c_double
    rwork = 0
    rparam = 0
    rparam(1:5) = [1.3_c_double, 0.5_c_double, 0.5_c_double, 1.0e-10_c_double, 1.0e-12_c_double]
    rparam(9:8 + n) = 1.0_c_double
    iparam = [500_c_int64_t, imiss(), 0_c_int64_t, 0_c_int64_t]
    iwork = 0
    info = 0
    info(18) = 0
    igo = 1
    istat = 0
    kflag = 1
    do ic = 1, 20000
      fobj = (x(1) - 1)**2 + (x(2) - 2)**2
      f(1) = 2.0_c_double - x(1) - x(2)
      call CVB_OPTCPX(x, xold, n, f, fold, u, u, igo, istat, info, u, ic, rwork, u, iwork, u, u, &
                      u, u, u, rparam, u, iparam, u, xmin, xmax, fobj, u, u, u, u, u, m, kflag)
      if (iwork(2) < 1 .or. iwork(2) > 4) exit
    end do
    call check(iwork(2) == -1 .and. istat == 1 .and. kflag == 0, &
               'CVB_OPTCPX converges (IWORK(2) -1, ISTAT 1, KFLAG 0)')
    call check(near(CVB_OPCPX1%FMIN, 0.5_c_double, 1.0e-6_c_double), 'CVB_OPCPX1 FMIN is the optimum 0.5')
    call check(CVB_OPCPX1%FDEV >= 0.0_c_double .and. CVB_OPCPX1%FDEV < 1.0e-6_c_double, &
               'CVB_OPCPX1 FDEV is the final spread')
    call check(CVB_OPCPX1%ITER > 0 .and. CVB_OPCPX1%IWORST >= 1 .and. CVB_OPCPX1%IWORST <= k, &
               'CVB_OPCPX1 iteration count and worst vertex')
    call check(near(x(1), 0.5_c_double, 1.0e-3_c_double) .and. near(x(2), 1.5_c_double, 1.0e-3_c_double), &
               'CVB_OPTCPX ends at the optimum (0.5, 1.5)')

    ! The printer's list takes the upper bounds before the lower ones; its
    ! table shows lower, upper, value.
    x = [2.25_c_double, 2.25_c_double]
    xmin = 1.5_c_double
    xmax = 3.0_c_double
    fobj = 0.25_c_double
    imode = 2
    itrace = 1
    iterm = 0
    call CVB_OPTPR(imode, n, x, m, f, xmax, xmin, rwork(1:m), rwork(1:m), fobj, fobj, fobj, rwork, &
                   rwork, rwork, rwork, k, itrace, iterm)
    line = output_line_with(CH_TRACE, '2.2500')
    call check(index(line, '1.5000') > 0 .and. index(line, '1.5000') < index(line, '3.0000') .and. &
               index(line, '3.0000') < index(line, '2.2500'), 'CVB_OPTPR variable line: lower, upper, value')
    call check(index(output_line_with(CH_TRACE, 'OBJECTIVE FUNCTION:'), '0.25000') > 0, &
               'CVB_OPTPR objective line')
  end subroutine optcpx_case

  ! BOBYQA: (x1 - 2)^2 + (x2 + 0.5)^2 over -1..1; the optimum (1, -0.5) on
  ! the upper bound of x1, objective 1.
  subroutine optbqa_case()
    integer(c_int64_t), parameter :: n = 2, npt = 2 * n + 1, maxfun = 200
    integer(c_int64_t), parameter :: lhist = 7 + (npt + 5) * (npt + n) + 3 * n * (n + 5) / 2
    real(c_double) :: x(n), xold(n), f(1), fold(1), tol(1), xmin(n), xmax(n), fobj
    real(c_double) :: rwork(4), rparam(lhist - 1 + (maxfun + 1) * (n + 3))
    integer(c_int64_t) :: iwork(4), iparam(5), info(20), igo, istat, ic, m, neq, calls
    call cvbhost_reset()
    x = [0.0_c_double, 0.0_c_double]
    xmin = -1.0_c_double
    xmax = 1.0_c_double
    f = 0
    tol = 1.0e-4_c_double
    rwork = 0
    rparam = 0
    rparam(1:6) = [0.2_c_double, 1.0e-7_c_double, 1.0_c_double, 10.0_c_double, 10.0_c_double, rmiss()]
    iparam = [maxfun, imiss(), 1_c_int64_t, 2_c_int64_t, 0_c_int64_t]
    iwork = 0
    info = 0
    info(1) = 4
    info(18) = 0
    m = 0
    neq = 0
    istat = 2
    calls = 0
    do ic = 1, maxfun + 10
      fobj = (x(1) - 2)**2 + (x(2) + 0.5_c_double)**2
      call CVB_OPTBQA(x, xold, n, f, fold, n, tol, igo, istat, info, ru, ic, rwork, u, iwork, ru, u, &
                      ru, u, ru, rparam, u, iparam, ru, xmin, xmax, fobj, neq, u, ru, u, ru, m)
      calls = ic
      if (istat /= 2) exit
    end do
    call check(istat == 1 .and. igo == 1, 'CVB_OPTBQA finishes (ISTAT 1, IGO 1)')
    call check(near(x(1), 1.0_c_double, 1.0e-6_c_double) .and. near(x(2), -0.5_c_double, 1.0e-5_c_double), &
               'CVB_OPTBQA ends at the optimum (1, -0.5)')
    call check(xmin(1) == -1.0_c_double .and. xmax(2) == 1.0_c_double, 'CVB_OPTBQA gives the bounds back')
    call check(CVB_BOBYQA1%LWSPAC == 7 .and. CVB_BOBYQA1%LRESUM == 1, 'CVB_BOBYQA1 words 29 and 30')
    call check(near(CVB_BOBYQA1%FCUR, 1.0_c_double, 1.0e-9_c_double), 'CVB_BOBYQA1 FCUR is the least value')
    call check(CVB_BOBYQA1%NF >= npt .and. CVB_BOBYQA1%NF <= calls, 'CVB_BOBYQA1 NF counts the values')
    call check(CVB_BOBYQA1%KOPT >= 1 .and. CVB_BOBYQA1%KOPT <= npt, 'CVB_BOBYQA1 KOPT indexes a point')
    call check(rwork(1) == 0.2_c_double .and. rwork(3) == 1.0_c_double, 'CVB_OPTBQA radius and pass count')
    ! The history: the start point and its value are the first entries.
    call check(rparam(lhist) == 0.0_c_double .and. rparam(lhist + 1) == 0.0_c_double .and. &
               rparam(lhist + (maxfun + 1) * n) == 4.25_c_double, 'CVB_OPTBQA history of call 1')
    call bobyqar_case(rparam, iparam, rwork, x, iwork(2))
  end subroutine optbqa_case

  ! The BOBYQA report of that run through the 52-position interface, for a
  ! block the host keeps no record of: parameters, status and the table of
  ! the calls the kernel kept.
  subroutine bobyqar_case(rparam, iparam, rwork, x, nit)
    real(c_double), intent(inout) :: rparam(:)
    integer(c_int64_t), intent(in) :: iparam(:), nit
    real(c_double), intent(in) :: rwork(:), x(:)
    integer(c_int64_t) :: ires(20), ident(32), iconv(64), header(32), flags(2), codes(2), entry(2)
    integer(c_int64_t) :: ip(20), zero, n, ncon, ndec, m, nvar, lcids, block
    real(c_double) :: v(2), obj
    ires = 0
    ires(5) = 1
    ident = 0
    iconv = 0
    iconv(16) = nit + 1
    iconv(28) = 1
    iconv(38) = nit
    header = 0
    flags = 0
    codes = 0
    entry = 0
    ip = 0
    ip(1:5) = iparam(1:5)
    zero = 0
    block = 0
    n = 2
    ndec = 2
    nvar = 2
    ncon = 0
    m = 0
    lcids = 4
    v = x
    obj = 0.0_c_double
    call CVB_BOBYQAR(block, ires, u, ident, u, iconv, u, ip, u, entry, nvar, u, ncon, codes, flags, n, u, zero, &
                     rparam, u, v, v, v, v, v, v, v, rwork, u, [zero], zero, [zero], [zero], zero, &
                     [zero], [zero], zero, zero, [zero], zero, u, header, obj, u, u, ndec, m, u, lcids, u, &
                     [zero], zero)
    call check(output_has(2, 'NO. OF INTERPOLATION CONDITIONS =    5'), 'CVB_BOBYQAR parameters')
    call check(output_has(2, 'FINAL TRUST REGION RADIUS =   0.10000E-06'), 'CVB_BOBYQAR final radius')
    call check(output_has(2, 'ITER-'), 'CVB_BOBYQAR history table')
  end subroutine bobyqar_case

  ! (x1 - 1)^2 + (x2 - 2)^2 with x1 + x2 <= 2 by the SQP block, the work
  ! lengths from the formula of docs/api.md.
  subroutine optiph_case()
    integer(c_int64_t), parameter :: n = 2, m = 1, p = 40, nt = 0, ldesc = 10
    integer(c_int64_t), parameter :: llib = 37 + 12 * n + 9 * m + 2 * m * n + (n + 1)**2 + nt
    integer(c_int64_t), parameter :: lrwork = llib - 1 + 3 * n + 3 * m + 25, kiw = 2 * n + 20
    integer(c_int64_t), parameter :: lrparam = 13 + 3 * n + m + p + (n + 4 + m) * (p + 1)
    real(c_double) :: x(n), xold(n), f(m), fold(m), tol(m), xmin(n), xmax(n), fobj, rscr(n + m)
    real(c_double) :: rwork(lrwork), rparam(lrparam), a, b
    integer(c_int64_t) :: iwork(kiw + n + 1), iparam(25), info(20), ivdesc(ldesc * (n + m))
    integer(c_int64_t) :: igo, istat, ic, kflag, ndec, neq, nineq, ncon, kiw31, nuncv, id
    call cvbhost_reset()
    x = [0.5_c_double, 0.5_c_double]
    xmin = -4.0_c_double
    xmax = 4.0_c_double
    tol = 1.0e-6_c_double
    rwork = 0
    rparam = rmiss()
    rparam(1) = 1.0_c_double
    rparam(3) = 1.0e-6_c_double
    rparam(13:14) = 1.0e-6_c_double
    iparam = 0
    iparam(3) = p
    iparam(17) = 10
    iparam(18) = 1
    iparam(19) = 2
    iparam(20) = 1
    iparam(25) = 1
    iwork = 0
    info = 0
    ivdesc = 0
    ndec = n
    neq = 0
    nineq = 1
    ncon = 1
    kiw31 = 0
    nuncv = 0
    igo = 1
    istat = 0
    kflag = 0
    do ic = 1, 400
      fobj = (x(1) - 1)**2 + (x(2) - 2)**2
      f(1) = 2.0_c_double - x(1) - x(2)
      call CVB_OPTIPH(x, xold, n, f, fold, ndec, tol, igo, istat, info, u, ic, rwork, lrwork, iwork, kiw, &
                      rscr, u, ivdesc, u, rparam, u, iparam, u, xmin, xmax, fobj, neq, nineq, ncon, kiw31, &
                      nuncv, m, kflag, ldesc)
      if (istat /= 2) exit
    end do
    call check(istat == 1 .and. kflag == 1, 'CVB_OPTIPH converges (ISTAT 1, KFLAG 1)')
    call check(near(x(1), 0.5_c_double, 1.0e-4_c_double) .and. near(x(2), 1.5_c_double, 1.0e-4_c_double), &
               'CVB_OPTIPH ends at (0.5, 1.5)')
    call check(xmin(1) == -4.0_c_double .and. xmax(2) == 4.0_c_double, 'CVB_OPTIPH gives the bounds back')
    id = 0
    call CVB_GETRAB(id, a, b)
    call check(a == 1.0_c_double .and. b == 0.0_c_double, 'CVB_GETRAB of code 0')
    id = 2
    call CVB_GETRAB(id, a, b)
    call check(a == 1.0e5_c_double .and. b == 0.0_c_double, 'CVB_GETRAB of the pressure code')
  end subroutine optiph_case

end program kernels_client
