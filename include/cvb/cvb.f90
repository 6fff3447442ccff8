! Fortran interfaces of the exported routines of cvb (ISO_C_BINDING).
! Integers are integer(c_int64_t), reals real(c_double), all by reference.
! Positions a routine does not read are the assumed-type arrays UNUSEDnn
! (nn the position): pass any array or array element.
module cvb
  use, intrinsic :: iso_c_binding, only: c_int64_t, c_double
  implicit none

  ! ISTAT values, one family per kernel group (the C enums of cvb.h).
  integer(c_int64_t), parameter :: CVB_SPEC_NORMAL = 0, CVB_SPEC_NEW_POINT = 2, CVB_SPEC_MAX_ITERATIONS = 3, &
    CVB_SPEC_OUTSIDE_BOUNDS = 4, CVB_SPEC_INFEASIBLE = 7, CVB_SPEC_NOT_CHANGING = 11, &
    CVB_SPEC_FLAT_OR_BOUNDS = 12, CVB_SPEC_NO_SIGN_CHANGE = 13
  integer(c_int64_t), parameter :: CVB_BROYDEN_NEW_POINT = 2, CVB_BROYDEN_OUTSIDE_BOUNDS = 4, &
    CVB_BROYDEN_NOT_CHANGING = 11, CVB_BROYDEN_BAD_BOUNDS = 12, CVB_BROYDEN_MINIMUM_STEP = 25
  integer(c_int64_t), parameter :: CVB_MLTVAR_CONVERGED = 0, CVB_MLTVAR_NEW_POINT = 2, &
    CVB_MLTVAR_NO_IMPROVEMENT = 11, CVB_MLTVAR_MORE_UNKNOWNS = 12, CVB_MLTVAR_NOTHING_TO_VARY = 13, &
    CVB_MLTVAR_ITERATION_LIMIT = 14, CVB_MLTVAR_INVALID_ENTRY = 15, CVB_MLTVAR_OUTSIDE_BOUNDS = 16, &
    CVB_MLTVAR_ZERO_DIAGONAL = 17
  integer(c_int64_t), parameter :: CVB_OPTIPH_CONVERGED = 1, CVB_OPTIPH_EVALUATE = 2, &
    CVB_OPTIPH_SEARCH_FAILED = 12, CVB_OPTIPH_UPHILL = 14, CVB_OPTIPH_BOUNDS_INVERTED = 15, &
    CVB_OPTIPH_ARTIFICIAL_BOUND = 16, CVB_OPTIPH_WORKSPACE = 17, CVB_OPTIPH_SIZES = 18, &
    CVB_OPTIPH_QP_NOT_CONVERGED = 19, CVB_OPTIPH_QP_INFEASIBLE = 20, CVB_OPTIPH_QP_INPUT = 21, &
    CVB_OPTIPH_ITERATION_LIMIT = 22, CVB_OPTIPH_LIBRARY_UNUSABLE = 26, CVB_OPTIPH_VIOLATED = 99, &
    CVB_OPTIPH_REFUSED = 100
  integer(c_int64_t), parameter :: CVB_OPTCPX_CONVERGED = 1, CVB_OPTCPX_STOPPED = 4, CVB_OPTCPX_REFUSED = 10
  integer(c_int64_t), parameter :: CVB_OPTBQA_FINISHED = 1, CVB_OPTBQA_EVALUATE = 2, CVB_OPTBQA_VIOLATED = 99, &
    CVB_OPTBQA_REFUSED = 100

  ! Running values of the Complex method (six 8-byte words).
  type, bind(C) :: cvb_opcpx1_block
    real(c_double) :: FDEV
    real(c_double) :: FMIN
    integer(c_int64_t) :: IWORST
    integer(c_int64_t) :: ITER
    integer(c_int64_t) :: IVERT
    integer(c_int64_t) :: NMOVE
  end type cvb_opcpx1_block
  type(cvb_opcpx1_block), bind(C, name="CVB_OPCPX1") :: CVB_OPCPX1

  ! The BOBYQA optimizer's saved scalars (thirty 8-byte words); words 29
  ! and 30 are the constants 7 and 1, written on every call of CVB_OPTBQA.
  type, bind(C) :: cvb_bobyqa1_block
    real(c_double) :: FCUR, FBEG, FOPT, STEPA, STEPB, RHO, DELTA, DIFFA, DIFFB
    real(c_double) :: DNORM, DENOM, BETA, XOPTSQ, FSAVE, PSUM, PFAC, VQUAD, FBASE
    integer(c_int64_t) :: NF, NFM, NFX, KOPT, KBASE, KNEW, NRESC, NTRITS, ITEST, NFSAV
    integer(c_int64_t) :: LWSPAC, LRESUM
  end type cvb_bobyqa1_block
  type(cvb_bobyqa1_block), bind(C, name="CVB_BOBYQA1") :: CVB_BOBYQA1

  interface
    ! Direct substitution of tear variables.
    subroutine CVB_DIRECT(X, XOLD, N, F, FOLD) bind(C, name="CVB_DIRECT")
      import :: c_int64_t, c_double
      real(c_double), intent(inout) :: X(*)
      real(c_double), intent(inout) :: XOLD(*)
      integer(c_int64_t), intent(in) :: N
      real(c_double), intent(in) :: F(*)
      real(c_double), intent(inout) :: FOLD(*)
    end subroutine CVB_DIRECT

    ! A run nested in another's evaluation: MODE 1 puts the kernels' saved
    ! state aside before it, MODE 2 gives the outer run's back after it.
    subroutine CVB_NESTED(MODE) bind(C, name="CVB_NESTED")
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: MODE
    end subroutine CVB_NESTED

    ! -- single design spec --
    ! One design spec by the secant method (IPARAM(4) = 2: bracketing).
    subroutine CVB_SECANI(X, XOLD, N, F, FOLD, NSPEC, TOL, IGO, ISTAT, INFO, UNUSED11, IC, &
        RWORK, UNUSED14, IWORK, NIWORK, RSCR, UNUSED18, ISCR, UNUSED20, RPARAM, UNUSED22, IPARAM, &
        UNUSED24, XMIN, XMAX) bind(C, name="CVB_SECANI")
      import :: c_int64_t, c_double
      real(c_double), intent(inout) :: X(*)
      real(c_double), intent(inout) :: XOLD(*)
      integer(c_int64_t), intent(in) :: N
      real(c_double), intent(in) :: F(*)
      real(c_double), intent(inout) :: FOLD(*)
      integer(c_int64_t), intent(in) :: NSPEC
      real(c_double), intent(in) :: TOL(*)
      integer(c_int64_t), intent(inout) :: IGO
      integer(c_int64_t), intent(inout) :: ISTAT
      integer(c_int64_t), intent(in) :: INFO(*)
      type(*), intent(in) :: UNUSED11(*)
      integer(c_int64_t), intent(in) :: IC
      real(c_double), intent(inout) :: RWORK(*)
      type(*), intent(in) :: UNUSED14(*)
      integer(c_int64_t), intent(inout) :: IWORK(*)
      integer(c_int64_t), intent(in) :: NIWORK
      real(c_double), intent(inout) :: RSCR(*)
      type(*), intent(in) :: UNUSED18(*)
      integer(c_int64_t), intent(inout) :: ISCR(*)
      type(*), intent(in) :: UNUSED20(*)
      real(c_double), intent(in) :: RPARAM(*)
      type(*), intent(in) :: UNUSED22(*)
      integer(c_int64_t), intent(in) :: IPARAM(*)
      type(*), intent(in) :: UNUSED24(*)
      real(c_double), intent(inout) :: XMIN(*)
      real(c_double), intent(inout) :: XMAX(*)
    end subroutine CVB_SECANI

    ! One design spec by interval halving.
    subroutine CVB_INHALF(X, XOLD, N, F, FOLD, NSPEC, TOL, IGO, ISTAT, INFO, UNUSED11, IC, &
        RWORK, UNUSED14, IWORK, NIWORK, RSCR, UNUSED18, ISCR, UNUSED20, RPARAM, UNUSED22, IPARAM, &
        UNUSED24, XMIN, XMAX) bind(C, name="CVB_INHALF")
      import :: c_int64_t, c_double
      real(c_double), intent(inout) :: X(*)
      real(c_double), intent(inout) :: XOLD(*)
      integer(c_int64_t), intent(in) :: N
      real(c_double), intent(in) :: F(*)
      real(c_double), intent(inout) :: FOLD(*)
      integer(c_int64_t), intent(in) :: NSPEC
      real(c_double), intent(in) :: TOL(*)
      integer(c_int64_t), intent(inout) :: IGO
      integer(c_int64_t), intent(inout) :: ISTAT
      integer(c_int64_t), intent(in) :: INFO(*)
      type(*), intent(in) :: UNUSED11(*)
      integer(c_int64_t), intent(in) :: IC
      real(c_double), intent(inout) :: RWORK(*)
      type(*), intent(in) :: UNUSED14(*)
      integer(c_int64_t), intent(inout) :: IWORK(*)
      integer(c_int64_t), intent(in) :: NIWORK
      real(c_double), intent(inout) :: RSCR(*)
      type(*), intent(in) :: UNUSED18(*)
      integer(c_int64_t), intent(inout) :: ISCR(*)
      type(*), intent(in) :: UNUSED20(*)
      real(c_double), intent(in) :: RPARAM(*)
      type(*), intent(in) :: UNUSED22(*)
      integer(c_int64_t), intent(in) :: IPARAM(*)
      type(*), intent(in) :: UNUSED24(*)
      real(c_double), intent(inout) :: XMIN(*)
      real(c_double), intent(inout) :: XMAX(*)
    end subroutine CVB_INHALF

    ! -- Broyden --
    ! Broyden solver of blocks with several variables (34 positions).
    subroutine CVB_BRYNEW(X, XOLD, N, F, FOLD, NSPEC, TOL, IGO, ISTAT, INFO, UNUSED11, IC, &
        RWORK, UNUSED14, IWORK, UNUSED16, RSCR, UNUSED18, ISCR, UNUSED20, RPARAM, UNUSED22, &
        IPARAM, UNUSED24, XMIN, XMAX, P27, P28, P29, P30, P31, P32, P33, P34) &
        bind(C, name="CVB_BRYNEW")
      import :: c_int64_t, c_double
      real(c_double), intent(inout) :: X(*)
      real(c_double), intent(inout) :: XOLD(*)
      integer(c_int64_t), intent(in) :: N
      real(c_double), intent(inout) :: F(*)
      real(c_double), intent(inout) :: FOLD(*)
      integer(c_int64_t), intent(in) :: NSPEC
      real(c_double), intent(in) :: TOL(*)
      integer(c_int64_t), intent(inout) :: IGO
      integer(c_int64_t), intent(inout) :: ISTAT
      integer(c_int64_t), intent(in) :: INFO(*)
      type(*), intent(in) :: UNUSED11(*)
      integer(c_int64_t), intent(in) :: IC
      real(c_double), intent(inout) :: RWORK(*)
      type(*), intent(in) :: UNUSED14(*)
      integer(c_int64_t), intent(inout) :: IWORK(*)
      type(*), intent(in) :: UNUSED16(*)
      real(c_double), intent(inout) :: RSCR(*)
      type(*), intent(in) :: UNUSED18(*)
      integer(c_int64_t), intent(inout) :: ISCR(*)
      type(*), intent(in) :: UNUSED20(*)
      real(c_double), intent(in) :: RPARAM(*)
      type(*), intent(in) :: UNUSED22(*)
      integer(c_int64_t), intent(in) :: IPARAM(*)
      type(*), intent(in) :: UNUSED24(*)
      real(c_double), intent(inout) :: XMIN(*)
      real(c_double), intent(inout) :: XMAX(*)
      real(c_double), intent(inout) :: P27(*)
      real(c_double), intent(inout) :: P28(*)
      real(c_double), intent(in) :: P29(*)
      integer(c_int64_t), intent(in) :: P30
      integer(c_int64_t), intent(inout) :: P31(*)
      integer(c_int64_t), intent(inout) :: P32(*)
      integer(c_int64_t), intent(inout) :: P33(*)
      integer(c_int64_t), intent(inout) :: P34(*)
    end subroutine CVB_BRYNEW

    ! Broyden's method for several design specs (26 positions).
    subroutine CVB_BRYSPC(X, XOLD, N, F, FOLD, NSPEC, TOL, IGO, ISTAT, INFO, UNUSED11, IC, &
        RWORK, UNUSED14, IWORK, UNUSED16, RSCR, UNUSED18, ISCR, UNUSED20, RPARAM, UNUSED22, &
        IPARAM, UNUSED24, XMIN, XMAX) &
        bind(C, name="CVB_BRYSPC")
      import :: c_int64_t, c_double
      real(c_double), intent(inout) :: X(*)
      real(c_double), intent(inout) :: XOLD(*)
      integer(c_int64_t), intent(in) :: N
      real(c_double), intent(inout) :: F(*)
      real(c_double), intent(inout) :: FOLD(*)
      integer(c_int64_t), intent(in) :: NSPEC
      real(c_double), intent(in) :: TOL(*)
      integer(c_int64_t), intent(inout) :: IGO
      integer(c_int64_t), intent(inout) :: ISTAT
      integer(c_int64_t), intent(in) :: INFO(*)
      type(*), intent(in) :: UNUSED11(*)
      integer(c_int64_t), intent(in) :: IC
      real(c_double), intent(inout) :: RWORK(*)
      type(*), intent(in) :: UNUSED14(*)
      integer(c_int64_t), intent(inout) :: IWORK(*)
      type(*), intent(in) :: UNUSED16(*)
      real(c_double), intent(inout) :: RSCR(*)
      type(*), intent(in) :: UNUSED18(*)
      integer(c_int64_t), intent(inout) :: ISCR(*)
      type(*), intent(in) :: UNUSED20(*)
      real(c_double), intent(in) :: RPARAM(*)
      type(*), intent(in) :: UNUSED22(*)
      integer(c_int64_t), intent(in) :: IPARAM(*)
      type(*), intent(in) :: UNUSED24(*)
      real(c_double), intent(inout) :: XMIN(*)
      real(c_double), intent(inout) :: XMAX(*)
    end subroutine CVB_BRYSPC

    ! -- multivariable --
    ! Multivariable solver (see cvb.h).
    subroutine CVB_MLTVAR(X, XOLD, N, F, FOLD, NSPEC, TOL, IGO, ISTAT, INFO, UNUSED11, IC, &
        RWORK, UNUSED14, IWORK, UNUSED16, RSCR, UNUSED18, ISCR, UNUSED20, RPARAM, UNUSED22, &
        IPARAM, UNUSED24, XMIN, XMAX) &
        bind(C, name="CVB_MLTVAR")
      import :: c_int64_t, c_double
      real(c_double), intent(inout) :: X(*)
      real(c_double), intent(inout) :: XOLD(*)
      integer(c_int64_t), intent(in) :: N
      real(c_double), intent(in) :: F(*)
      real(c_double), intent(inout) :: FOLD(*)
      integer(c_int64_t), intent(in) :: NSPEC
      real(c_double), intent(in) :: TOL(*)
      integer(c_int64_t), intent(inout) :: IGO
      integer(c_int64_t), intent(inout) :: ISTAT
      integer(c_int64_t), intent(in) :: INFO(*)
      type(*), intent(in) :: UNUSED11(*)
      integer(c_int64_t), intent(in) :: IC
      real(c_double), intent(inout) :: RWORK(*)
      type(*), intent(in) :: UNUSED14(*)
      integer(c_int64_t), intent(inout) :: IWORK(*)
      type(*), intent(in) :: UNUSED16(*)
      real(c_double), intent(inout) :: RSCR(*)
      type(*), intent(in) :: UNUSED18(*)
      integer(c_int64_t), intent(inout) :: ISCR(*)
      type(*), intent(in) :: UNUSED20(*)
      real(c_double), intent(inout) :: RPARAM(*)
      type(*), intent(in) :: UNUSED22(*)
      integer(c_int64_t), intent(in) :: IPARAM(*)
      type(*), intent(in) :: UNUSED24(*)
      real(c_double), intent(in) :: XMIN(*)
      real(c_double), intent(in) :: XMAX(*)
    end subroutine CVB_MLTVAR

    ! -- Complex method --
    ! Box's Complex method.
    subroutine CVB_OPTCPX(X, XOLD, N, F, FOLD, UNUSED6, UNUSED7, IGO, ISTAT, INFO, &
                          UNUSED11, IC, RWORK, UNUSED14, IWORK, UNUSED16, UNUSED17, &
                          UNUSED18, UNUSED19, UNUSED20, RPARAM, UNUSED22, IPARAM, &
                          UNUSED24, XMIN, XMAX, FOBJ, UNUSED28, UNUSED29, UNUSED30, &
                          UNUSED31, UNUSED32, M, KFLAG) &
        bind(C, name="CVB_OPTCPX")
      import :: c_int64_t, c_double
      real(c_double), intent(inout) :: X(*)
      real(c_double), intent(inout) :: XOLD(*)
      integer(c_int64_t), intent(in) :: N
      real(c_double), intent(in) :: F(*)
      real(c_double), intent(inout) :: FOLD(*)
      type(*), intent(in) :: UNUSED6(*)
      type(*), intent(in) :: UNUSED7(*)
      integer(c_int64_t), intent(inout) :: IGO
      integer(c_int64_t), intent(inout) :: ISTAT
      integer(c_int64_t), intent(in) :: INFO(*)
      type(*), intent(in) :: UNUSED11(*)
      integer(c_int64_t), intent(in) :: IC
      real(c_double), intent(inout) :: RWORK(*)
      type(*), intent(in) :: UNUSED14(*)
      integer(c_int64_t), intent(inout) :: IWORK(*)
      type(*), intent(in) :: UNUSED16(*)
      type(*), intent(in) :: UNUSED17(*)
      type(*), intent(in) :: UNUSED18(*)
      type(*), intent(in) :: UNUSED19(*)
      type(*), intent(in) :: UNUSED20(*)
      real(c_double), intent(in) :: RPARAM(*)
      type(*), intent(in) :: UNUSED22(*)
      integer(c_int64_t), intent(in) :: IPARAM(*)
      type(*), intent(in) :: UNUSED24(*)
      real(c_double), intent(in) :: XMIN(*)
      real(c_double), intent(in) :: XMAX(*)
      real(c_double), intent(in) :: FOBJ
      type(*), intent(in) :: UNUSED28(*)
      type(*), intent(in) :: UNUSED29(*)
      type(*), intent(in) :: UNUSED30(*)
      type(*), intent(in) :: UNUSED31(*)
      type(*), intent(in) :: UNUSED32(*)
      integer(c_int64_t), intent(in) :: M
      integer(c_int64_t), intent(inout) :: KFLAG
    end subroutine CVB_OPTCPX

    ! Progress printer of the Complex method (MODE 1 to 4).
    subroutine CVB_OPTPR(MODE, N, X, M, F, XMAX, XMIN, FHIGH, FLOW, FOBJ, RELTOL, &
                         ABSTOL, V, G, FV, C, K, ITRACE, ITERM) &
        bind(C, name="CVB_OPTPR")
      import :: c_int64_t, c_double
      integer(c_int64_t), intent(in) :: MODE
      integer(c_int64_t), intent(in) :: N
      real(c_double), intent(in) :: X(*)
      integer(c_int64_t), intent(in) :: M
      real(c_double), intent(in) :: F(*)
      real(c_double), intent(in) :: XMAX(*)
      real(c_double), intent(in) :: XMIN(*)
      real(c_double), intent(in) :: FHIGH(*)
      real(c_double), intent(in) :: FLOW(*)
      real(c_double), intent(in) :: FOBJ
      real(c_double), intent(in) :: RELTOL
      real(c_double), intent(in) :: ABSTOL
      real(c_double), intent(in) :: V(*)
      real(c_double), intent(in) :: G(*)
      real(c_double), intent(in) :: FV(*)
      real(c_double), intent(in) :: C(*)
      integer(c_int64_t), intent(in) :: K
      integer(c_int64_t), intent(in) :: ITRACE
      integer(c_int64_t), intent(in) :: ITERM
    end subroutine CVB_OPTPR

    ! -- BOBYQA --
    ! One step of the BOBYQA optimizer under its penalty layer; unread
    ! positions take any argument.
    subroutine CVB_OPTBQA(X, XOLD, N, F, FOLD, NDEC, TOL, IGO, ISTAT, INFO, &
                          UNUSED11, IC, RWORK, UNUSED14, IWORK, UNUSED16, &
                          UNUSED17, UNUSED18, UNUSED19, UNUSED20, RPARAM, &
                          UNUSED22, IPARAM, UNUSED24, XMIN, XMAX, FOBJ, NEQ, &
                          UNUSED29, UNUSED30, UNUSED31, UNUSED32, M) &
                          bind(C, name="CVB_OPTBQA")
      import :: c_int64_t, c_double
      real(c_double), intent(inout) :: X(*)
      real(c_double), intent(inout) :: XOLD(*)
      integer(c_int64_t), intent(in) :: N
      real(c_double), intent(in) :: F(*)
      real(c_double), intent(inout) :: FOLD(*)
      integer(c_int64_t), intent(in) :: NDEC
      real(c_double), intent(in) :: TOL(*)
      integer(c_int64_t), intent(inout) :: IGO
      integer(c_int64_t), intent(inout) :: ISTAT
      integer(c_int64_t), intent(in) :: INFO(*)
      type(*), intent(in) :: UNUSED11(*)
      integer(c_int64_t), intent(in) :: IC
      real(c_double), intent(inout) :: RWORK(*)
      type(*), intent(in) :: UNUSED14(*)
      integer(c_int64_t), intent(inout) :: IWORK(*)
      type(*), intent(in) :: UNUSED16(*)
      type(*), intent(in) :: UNUSED17(*)
      type(*), intent(in) :: UNUSED18(*)
      type(*), intent(in) :: UNUSED19(*)
      type(*), intent(in) :: UNUSED20(*)
      real(c_double), intent(inout) :: RPARAM(*)
      type(*), intent(in) :: UNUSED22(*)
      integer(c_int64_t), intent(in) :: IPARAM(*)
      type(*), intent(in) :: UNUSED24(*)
      real(c_double), intent(inout) :: XMIN(*)
      real(c_double), intent(inout) :: XMAX(*)
      real(c_double), intent(in) :: FOBJ
      integer(c_int64_t), intent(in) :: NEQ
      type(*), intent(in) :: UNUSED29(*)
      type(*), intent(in) :: UNUSED30(*)
      type(*), intent(in) :: UNUSED31(*)
      type(*), intent(in) :: UNUSED32(*)
      integer(c_int64_t), intent(in) :: M
    end subroutine CVB_OPTBQA

    ! -- SQP --
    ! One step of the SQP block (tears as equality constraints); unread
    ! positions take any argument.
    subroutine CVB_OPTIPH(X, XOLD, N, F, FOLD, NDEC, TOL, IGO, ISTAT, INFO, UNUSED11, &
                          IC, RWORK, LRWORK, IWORK, KIW, RSCR, UNUSED18, IVDESC, &
                          UNUSED20, RPARAM, UNUSED22, IPARAM, UNUSED24, XMIN, XMAX, &
                          FOBJ, NEQ, NINEQ, NCON, KIW31, NUNCV, M, KFLAG, LDESC) &
        bind(C, name="CVB_OPTIPH")
      import :: c_int64_t, c_double
      real(c_double), intent(inout) :: X(*)
      real(c_double), intent(inout) :: XOLD(*)
      integer(c_int64_t), intent(in) :: N
      real(c_double), intent(inout) :: F(*)
      real(c_double), intent(inout) :: FOLD(*)
      integer(c_int64_t), intent(in) :: NDEC
      real(c_double), intent(in) :: TOL(*)
      integer(c_int64_t), intent(inout) :: IGO
      integer(c_int64_t), intent(inout) :: ISTAT
      integer(c_int64_t), intent(in) :: INFO(*)
      type(*), intent(in) :: UNUSED11(*)
      integer(c_int64_t), intent(in) :: IC
      real(c_double), intent(inout) :: RWORK(*)
      integer(c_int64_t), intent(in) :: LRWORK
      integer(c_int64_t), intent(inout) :: IWORK(*)
      integer(c_int64_t), intent(in) :: KIW
      real(c_double), intent(inout) :: RSCR(*)
      type(*), intent(in) :: UNUSED18(*)
      integer(c_int64_t), intent(in) :: IVDESC(*)
      type(*), intent(in) :: UNUSED20(*)
      real(c_double), intent(inout) :: RPARAM(*)
      type(*), intent(in) :: UNUSED22(*)
      integer(c_int64_t), intent(in) :: IPARAM(*)
      type(*), intent(in) :: UNUSED24(*)
      real(c_double), intent(inout) :: XMIN(*)
      real(c_double), intent(inout) :: XMAX(*)
      real(c_double), intent(inout) :: FOBJ
      integer(c_int64_t), intent(in) :: NEQ
      integer(c_int64_t), intent(in) :: NINEQ
      integer(c_int64_t), intent(in) :: NCON
      integer(c_int64_t), intent(in) :: KIW31
      integer(c_int64_t), intent(in) :: NUNCV
      integer(c_int64_t), intent(in) :: M
      integer(c_int64_t), intent(inout) :: KFLAG
      integer(c_int64_t), intent(in) :: LDESC
    end subroutine CVB_OPTIPH

    ! Factor A and offset B of a units code: user value = (v - B) / A.
    subroutine CVB_GETRAB(ID, A, B) bind(C, name="CVB_GETRAB")
      import :: c_int64_t, c_double
      integer(c_int64_t), intent(in) :: ID
      real(c_double), intent(out) :: A
      real(c_double), intent(out) :: B
    end subroutine CVB_GETRAB

    ! -- convergence block report --
    ! Names of a convergence block (report or progress lines).
    subroutine CVB_CBKNMS(BLOCK, KIND, MODE, NVAR, ENTRY, NSPEC, SPECRW, VTAB1, LVTAB1, &
        UNUSED10, VTAB2, LVTAB2, UNUSED13, UNUSED14, UNUSED15, UNUSED16, SPCTAB, LSPCTB, &
        UNUSED19, UNUSED20, TRITEM, UNUSED22, SPITEM, IUNIT) &
        bind(C, name="CVB_CBKNMS")
      import :: c_int64_t, c_double
      integer(c_int64_t), intent(in) :: BLOCK
      integer(c_int64_t), intent(in) :: KIND
      integer(c_int64_t), intent(in) :: MODE
      integer(c_int64_t), intent(in) :: NVAR
      integer(c_int64_t), intent(in) :: ENTRY(*)
      integer(c_int64_t), intent(in) :: NSPEC
      integer(c_int64_t), intent(in) :: SPECRW(*)
      integer(c_int64_t), intent(in) :: VTAB1(*)
      integer(c_int64_t), intent(in) :: LVTAB1
      type(*), intent(in) :: UNUSED10(*)
      integer(c_int64_t), intent(in) :: VTAB2(*)
      integer(c_int64_t), intent(in) :: LVTAB2
      type(*), intent(in) :: UNUSED13(*)
      type(*), intent(in) :: UNUSED14(*)
      type(*), intent(in) :: UNUSED15(*)
      type(*), intent(in) :: UNUSED16(*)
      integer(c_int64_t), intent(in) :: SPCTAB(*)
      integer(c_int64_t), intent(in) :: LSPCTB
      type(*), intent(in) :: UNUSED19(*)
      type(*), intent(in) :: UNUSED20(*)
      integer(c_int64_t), intent(inout) :: TRITEM(*)
      type(*), intent(in) :: UNUSED22(*)
      integer(c_int64_t), intent(inout) :: SPITEM(*)
      integer(c_int64_t), intent(in) :: IUNIT
    end subroutine CVB_CBKNMS

    ! Name items set into lines stored in the pool.
    subroutine CVB_CBKNMS2(ITEMS, NITEMS, P, UNUSED4, LOC, NLINES, G) &
        bind(C, name="CVB_CBKNMS2")
      import :: c_int64_t, c_double
      integer(c_int64_t), intent(in) :: ITEMS(*)
      integer(c_int64_t), intent(in) :: NITEMS
      integer(c_int64_t), intent(in) :: P
      type(*), intent(in) :: UNUSED4(*)
      integer(c_int64_t), intent(in) :: LOC
      integer(c_int64_t), intent(out) :: NLINES
      integer(c_int64_t), intent(in) :: G
    end subroutine CVB_CBKNMS2

    ! Status, counts and final values of a convergence block.
    subroutine CVB_CBKHIS(NEWX, X, ERR, N, IUNIT, CODES, IDENT, IDENT2, NTOTAL, ISTAT, KIND,  &
        ENTRY, NVAR, VTAB1, LVTAB1, VTAB3, VTAB2, LVTAB2, VTAB6, NSPEC, FLAGS, HEADER, SCALE,  &
        IRES, TOL, NLAST, NNEWT, ITERM, BLOCK, SPCTAB, LSPCTB, UNUSED32) &
        bind(C, name="CVB_CBKHIS")
      import :: c_int64_t, c_double
      real(c_double), intent(in) :: NEWX(*)
      real(c_double), intent(in) :: X(*)
      real(c_double), intent(in) :: ERR(*)
      integer(c_int64_t), intent(in) :: N
      integer(c_int64_t), intent(in) :: IUNIT
      integer(c_int64_t), intent(in) :: CODES(*)
      integer(c_int64_t), intent(in) :: IDENT(*)
      integer(c_int64_t), intent(in) :: IDENT2(*)
      integer(c_int64_t), intent(in) :: NTOTAL
      integer(c_int64_t), intent(in) :: ISTAT
      integer(c_int64_t), intent(in) :: KIND
      integer(c_int64_t), intent(in) :: ENTRY(*)
      integer(c_int64_t), intent(in) :: NVAR
      integer(c_int64_t), intent(in) :: VTAB1(*)
      integer(c_int64_t), intent(in) :: LVTAB1
      integer(c_int64_t), intent(in) :: VTAB3(*)
      integer(c_int64_t), intent(in) :: VTAB2(*)
      integer(c_int64_t), intent(in) :: LVTAB2
      integer(c_int64_t), intent(in) :: VTAB6(*)
      integer(c_int64_t), intent(in) :: NSPEC
      integer(c_int64_t), intent(inout) :: FLAGS(*)
      integer(c_int64_t), intent(in) :: HEADER(*)
      real(c_double), intent(in) :: SCALE(*)
      integer(c_int64_t), intent(in) :: IRES(*)
      real(c_double), intent(in) :: TOL(*)
      integer(c_int64_t), intent(in) :: NLAST
      integer(c_int64_t), intent(in) :: NNEWT
      integer(c_int64_t), intent(in) :: ITERM
      integer(c_int64_t), intent(in) :: BLOCK
      integer(c_int64_t), intent(in) :: SPCTAB(*)
      integer(c_int64_t), intent(in) :: LSPCTB
      type(*), intent(in) :: UNUSED32(*)
    end subroutine CVB_CBKHIS

    ! One row of a results-summary table.
    subroutine CVB_CONSUM(KIND, NROWS, NAME, NNAME, R5, R6, R7, R8, TEXT, FLAG, TEXT8, IPOS,  &
        IDENT, NIDENT, LDESC, ISTAT, BLOCK) &
        bind(C, name="CVB_CONSUM")
      import :: c_int64_t, c_double
      integer(c_int64_t), intent(in) :: KIND
      integer(c_int64_t), intent(in) :: NROWS
      integer(c_int64_t), intent(in) :: NAME(*)
      integer(c_int64_t), intent(in) :: NNAME
      real(c_double), intent(in) :: R5
      real(c_double), intent(in) :: R6
      real(c_double), intent(in) :: R7
      real(c_double), intent(in) :: R8
      integer(c_int64_t), intent(in) :: TEXT(*)
      integer(c_int64_t), intent(in) :: FLAG
      integer(c_int64_t), intent(in) :: TEXT8(*)
      integer(c_int64_t), intent(in) :: IPOS
      integer(c_int64_t), intent(in) :: IDENT(*)
      integer(c_int64_t), intent(in) :: NIDENT
      integer(c_int64_t), intent(in) :: LDESC
      integer(c_int64_t), intent(inout) :: ISTAT
      integer(c_int64_t), intent(in) :: BLOCK
    end subroutine CVB_CONSUM

    ! Report section of a block converged by Wegstein.
    subroutine CVB_WEGSTR(BLOCK, IRES, UNUSED3, IDENT, IDENT2, ICONV, UNUSED7, IPARAM, &
        UNUSED9, ENTRY, NVAR, SPECRW, NSPEC, CODES, FLAGS, N, INEWT, UNUSED18, RPARAM, &
        UNUSED20, NEWX, X, ERR, TOL, XMIN, XMAX, SCALE, UNUSED28, UNUSED29, VTAB1, LVTAB1, &
        VTAB3, VTAB2, LVTAB2, VTAB6, UNUSED36, UNUSED37, UNUSED38, SPCTAB, LSPCTB, UNUSED41, &
        HEADER, HTVAL, NTHIS, HTERR, HTRAT, LHIST, HSVAL, HSERR, HSRAT, HMAXR, HMAXV, HMAXE, &
        IHMODE) &
        bind(C, name="CVB_WEGSTR")
      import :: c_int64_t, c_double
      integer(c_int64_t), intent(in) :: BLOCK
      integer(c_int64_t), intent(in) :: IRES(*)
      type(*), intent(in) :: UNUSED3(*)
      integer(c_int64_t), intent(in) :: IDENT(*)
      integer(c_int64_t), intent(in) :: IDENT2(*)
      integer(c_int64_t), intent(in) :: ICONV(*)
      type(*), intent(in) :: UNUSED7(*)
      integer(c_int64_t), intent(in) :: IPARAM(*)
      type(*), intent(in) :: UNUSED9(*)
      integer(c_int64_t), intent(in) :: ENTRY(*)
      integer(c_int64_t), intent(in) :: NVAR
      integer(c_int64_t), intent(in) :: SPECRW(*)
      integer(c_int64_t), intent(in) :: NSPEC
      integer(c_int64_t), intent(in) :: CODES(*)
      integer(c_int64_t), intent(inout) :: FLAGS(*)
      integer(c_int64_t), intent(in) :: N
      integer(c_int64_t), intent(in) :: INEWT(*)
      type(*), intent(in) :: UNUSED18(*)
      real(c_double), intent(in) :: RPARAM(*)
      type(*), intent(in) :: UNUSED20(*)
      real(c_double), intent(in) :: NEWX(*)
      real(c_double), intent(in) :: X(*)
      real(c_double), intent(in) :: ERR(*)
      real(c_double), intent(in) :: TOL(*)
      real(c_double), intent(in) :: XMIN(*)
      real(c_double), intent(in) :: XMAX(*)
      real(c_double), intent(in) :: SCALE(*)
      type(*), intent(in) :: UNUSED28(*)
      type(*), intent(in) :: UNUSED29(*)
      integer(c_int64_t), intent(in) :: VTAB1(*)
      integer(c_int64_t), intent(in) :: LVTAB1
      integer(c_int64_t), intent(in) :: VTAB3(*)
      integer(c_int64_t), intent(in) :: VTAB2(*)
      integer(c_int64_t), intent(in) :: LVTAB2
      integer(c_int64_t), intent(in) :: VTAB6(*)
      type(*), intent(in) :: UNUSED36(*)
      type(*), intent(in) :: UNUSED37(*)
      type(*), intent(in) :: UNUSED38(*)
      integer(c_int64_t), intent(in) :: SPCTAB(*)
      integer(c_int64_t), intent(in) :: LSPCTB
      type(*), intent(in) :: UNUSED41(*)
      integer(c_int64_t), intent(inout) :: HEADER(*)
      real(c_double), intent(in) :: HTVAL(*)
      integer(c_int64_t), intent(in) :: NTHIS(*)
      real(c_double), intent(in) :: HTERR(*)
      real(c_double), intent(in) :: HTRAT(*)
      integer(c_int64_t), intent(in) :: LHIST
      real(c_double), intent(in) :: HSVAL(*)
      real(c_double), intent(in) :: HSERR(*)
      real(c_double), intent(in) :: HSRAT(*)
      real(c_double), intent(in) :: HMAXR(*)
      real(c_double), intent(in) :: HMAXV(*)
      integer(c_int64_t), intent(in) :: HMAXE(*)
      integer(c_int64_t), intent(in) :: IHMODE
    end subroutine CVB_WEGSTR

    ! Report section of a block converged by direct substitution.
    subroutine CVB_DIRECR(BLOCK, IRES, UNUSED3, IDENT, IDENT2, ICONV, UNUSED7, IPARAM, &
        UNUSED9, ENTRY, NVAR, SPECRW, NSPEC, CODES, FLAGS, N, INEWT, UNUSED18, RPARAM, &
        UNUSED20, NEWX, X, ERR, TOL, XMIN, XMAX, SCALE, UNUSED28, UNUSED29, VTAB1, LVTAB1, &
        VTAB3, VTAB2, LVTAB2, VTAB6, UNUSED36, UNUSED37, UNUSED38, SPCTAB, LSPCTB, UNUSED41, &
        HEADER, HTVAL, NTHIS, HTERR, HTRAT, LHIST, HSVAL, HSERR, HSRAT, HMAXR, HMAXV, HMAXE, &
        IHMODE) &
        bind(C, name="CVB_DIRECR")
      import :: c_int64_t, c_double
      integer(c_int64_t), intent(in) :: BLOCK
      integer(c_int64_t), intent(in) :: IRES(*)
      type(*), intent(in) :: UNUSED3(*)
      integer(c_int64_t), intent(in) :: IDENT(*)
      integer(c_int64_t), intent(in) :: IDENT2(*)
      integer(c_int64_t), intent(in) :: ICONV(*)
      type(*), intent(in) :: UNUSED7(*)
      integer(c_int64_t), intent(in) :: IPARAM(*)
      type(*), intent(in) :: UNUSED9(*)
      integer(c_int64_t), intent(in) :: ENTRY(*)
      integer(c_int64_t), intent(in) :: NVAR
      integer(c_int64_t), intent(in) :: SPECRW(*)
      integer(c_int64_t), intent(in) :: NSPEC
      integer(c_int64_t), intent(in) :: CODES(*)
      integer(c_int64_t), intent(inout) :: FLAGS(*)
      integer(c_int64_t), intent(in) :: N
      integer(c_int64_t), intent(in) :: INEWT(*)
      type(*), intent(in) :: UNUSED18(*)
      real(c_double), intent(in) :: RPARAM(*)
      type(*), intent(in) :: UNUSED20(*)
      real(c_double), intent(in) :: NEWX(*)
      real(c_double), intent(in) :: X(*)
      real(c_double), intent(in) :: ERR(*)
      real(c_double), intent(in) :: TOL(*)
      real(c_double), intent(in) :: XMIN(*)
      real(c_double), intent(in) :: XMAX(*)
      real(c_double), intent(in) :: SCALE(*)
      type(*), intent(in) :: UNUSED28(*)
      type(*), intent(in) :: UNUSED29(*)
      integer(c_int64_t), intent(in) :: VTAB1(*)
      integer(c_int64_t), intent(in) :: LVTAB1
      integer(c_int64_t), intent(in) :: VTAB3(*)
      integer(c_int64_t), intent(in) :: VTAB2(*)
      integer(c_int64_t), intent(in) :: LVTAB2
      integer(c_int64_t), intent(in) :: VTAB6(*)
      type(*), intent(in) :: UNUSED36(*)
      type(*), intent(in) :: UNUSED37(*)
      type(*), intent(in) :: UNUSED38(*)
      integer(c_int64_t), intent(in) :: SPCTAB(*)
      integer(c_int64_t), intent(in) :: LSPCTB
      type(*), intent(in) :: UNUSED41(*)
      integer(c_int64_t), intent(inout) :: HEADER(*)
      real(c_double), intent(in) :: HTVAL(*)
      integer(c_int64_t), intent(in) :: NTHIS(*)
      real(c_double), intent(in) :: HTERR(*)
      real(c_double), intent(in) :: HTRAT(*)
      integer(c_int64_t), intent(in) :: LHIST
      real(c_double), intent(in) :: HSVAL(*)
      real(c_double), intent(in) :: HSERR(*)
      real(c_double), intent(in) :: HSRAT(*)
      real(c_double), intent(in) :: HMAXR(*)
      real(c_double), intent(in) :: HMAXV(*)
      integer(c_int64_t), intent(in) :: HMAXE(*)
      integer(c_int64_t), intent(in) :: IHMODE
    end subroutine CVB_DIRECR

    ! Report section of a block converged by the secant method.
    subroutine CVB_SECANR(BLOCK, IRES, UNUSED3, IDENT, IDENT2, ICONV, UNUSED7, IPARAM, &
        UNUSED9, ENTRY, NVAR, SPECRW, NSPEC, CODES, FLAGS, N, INEWT, UNUSED18, RPARAM, &
        UNUSED20, NEWX, X, ERR, TOL, XMIN, XMAX, SCALE, UNUSED28, UNUSED29, VTAB1, LVTAB1, &
        VTAB3, VTAB2, LVTAB2, VTAB6, UNUSED36, UNUSED37, UNUSED38, SPCTAB, LSPCTB, UNUSED41, &
        HEADER, HTVAL, NTHIS, HTERR, HTRAT, LHIST, HSVAL, HSERR, HSRAT, HMAXR, HMAXV, HMAXE, &
        IHMODE) &
        bind(C, name="CVB_SECANR")
      import :: c_int64_t, c_double
      integer(c_int64_t), intent(in) :: BLOCK
      integer(c_int64_t), intent(in) :: IRES(*)
      type(*), intent(in) :: UNUSED3(*)
      integer(c_int64_t), intent(in) :: IDENT(*)
      integer(c_int64_t), intent(in) :: IDENT2(*)
      integer(c_int64_t), intent(in) :: ICONV(*)
      type(*), intent(in) :: UNUSED7(*)
      integer(c_int64_t), intent(in) :: IPARAM(*)
      type(*), intent(in) :: UNUSED9(*)
      integer(c_int64_t), intent(in) :: ENTRY(*)
      integer(c_int64_t), intent(in) :: NVAR
      integer(c_int64_t), intent(in) :: SPECRW(*)
      integer(c_int64_t), intent(in) :: NSPEC
      integer(c_int64_t), intent(in) :: CODES(*)
      integer(c_int64_t), intent(inout) :: FLAGS(*)
      integer(c_int64_t), intent(in) :: N
      integer(c_int64_t), intent(in) :: INEWT(*)
      type(*), intent(in) :: UNUSED18(*)
      real(c_double), intent(in) :: RPARAM(*)
      type(*), intent(in) :: UNUSED20(*)
      real(c_double), intent(in) :: NEWX(*)
      real(c_double), intent(in) :: X(*)
      real(c_double), intent(in) :: ERR(*)
      real(c_double), intent(in) :: TOL(*)
      real(c_double), intent(in) :: XMIN(*)
      real(c_double), intent(in) :: XMAX(*)
      real(c_double), intent(in) :: SCALE(*)
      type(*), intent(in) :: UNUSED28(*)
      type(*), intent(in) :: UNUSED29(*)
      integer(c_int64_t), intent(in) :: VTAB1(*)
      integer(c_int64_t), intent(in) :: LVTAB1
      integer(c_int64_t), intent(in) :: VTAB3(*)
      integer(c_int64_t), intent(in) :: VTAB2(*)
      integer(c_int64_t), intent(in) :: LVTAB2
      integer(c_int64_t), intent(in) :: VTAB6(*)
      type(*), intent(in) :: UNUSED36(*)
      type(*), intent(in) :: UNUSED37(*)
      type(*), intent(in) :: UNUSED38(*)
      integer(c_int64_t), intent(in) :: SPCTAB(*)
      integer(c_int64_t), intent(in) :: LSPCTB
      type(*), intent(in) :: UNUSED41(*)
      integer(c_int64_t), intent(inout) :: HEADER(*)
      real(c_double), intent(in) :: HTVAL(*)
      integer(c_int64_t), intent(in) :: NTHIS(*)
      real(c_double), intent(in) :: HTERR(*)
      real(c_double), intent(in) :: HTRAT(*)
      integer(c_int64_t), intent(in) :: LHIST
      real(c_double), intent(in) :: HSVAL(*)
      real(c_double), intent(in) :: HSERR(*)
      real(c_double), intent(in) :: HSRAT(*)
      real(c_double), intent(in) :: HMAXR(*)
      real(c_double), intent(in) :: HMAXV(*)
      integer(c_int64_t), intent(in) :: HMAXE(*)
      integer(c_int64_t), intent(in) :: IHMODE
    end subroutine CVB_SECANR

    ! Report section of a block converged by interval halving.
    subroutine CVB_INHALR(BLOCK, IRES, UNUSED3, IDENT, IDENT2, ICONV, UNUSED7, IPARAM, &
        UNUSED9, ENTRY, NVAR, SPECRW, NSPEC, CODES, FLAGS, N, INEWT, UNUSED18, RPARAM, &
        UNUSED20, NEWX, X, ERR, TOL, XMIN, XMAX, SCALE, UNUSED28, UNUSED29, VTAB1, LVTAB1, &
        VTAB3, VTAB2, LVTAB2, VTAB6, UNUSED36, UNUSED37, UNUSED38, SPCTAB, LSPCTB, UNUSED41, &
        HEADER, HTVAL, NTHIS, HTERR, HTRAT, LHIST, HSVAL, HSERR, HSRAT, HMAXR, HMAXV, HMAXE, &
        IHMODE) &
        bind(C, name="CVB_INHALR")
      import :: c_int64_t, c_double
      integer(c_int64_t), intent(in) :: BLOCK
      integer(c_int64_t), intent(in) :: IRES(*)
      type(*), intent(in) :: UNUSED3(*)
      integer(c_int64_t), intent(in) :: IDENT(*)
      integer(c_int64_t), intent(in) :: IDENT2(*)
      integer(c_int64_t), intent(in) :: ICONV(*)
      type(*), intent(in) :: UNUSED7(*)
      integer(c_int64_t), intent(in) :: IPARAM(*)
      type(*), intent(in) :: UNUSED9(*)
      integer(c_int64_t), intent(in) :: ENTRY(*)
      integer(c_int64_t), intent(in) :: NVAR
      integer(c_int64_t), intent(in) :: SPECRW(*)
      integer(c_int64_t), intent(in) :: NSPEC
      integer(c_int64_t), intent(in) :: CODES(*)
      integer(c_int64_t), intent(inout) :: FLAGS(*)
      integer(c_int64_t), intent(in) :: N
      integer(c_int64_t), intent(in) :: INEWT(*)
      type(*), intent(in) :: UNUSED18(*)
      real(c_double), intent(in) :: RPARAM(*)
      type(*), intent(in) :: UNUSED20(*)
      real(c_double), intent(in) :: NEWX(*)
      real(c_double), intent(in) :: X(*)
      real(c_double), intent(in) :: ERR(*)
      real(c_double), intent(in) :: TOL(*)
      real(c_double), intent(in) :: XMIN(*)
      real(c_double), intent(in) :: XMAX(*)
      real(c_double), intent(in) :: SCALE(*)
      type(*), intent(in) :: UNUSED28(*)
      type(*), intent(in) :: UNUSED29(*)
      integer(c_int64_t), intent(in) :: VTAB1(*)
      integer(c_int64_t), intent(in) :: LVTAB1
      integer(c_int64_t), intent(in) :: VTAB3(*)
      integer(c_int64_t), intent(in) :: VTAB2(*)
      integer(c_int64_t), intent(in) :: LVTAB2
      integer(c_int64_t), intent(in) :: VTAB6(*)
      type(*), intent(in) :: UNUSED36(*)
      type(*), intent(in) :: UNUSED37(*)
      type(*), intent(in) :: UNUSED38(*)
      integer(c_int64_t), intent(in) :: SPCTAB(*)
      integer(c_int64_t), intent(in) :: LSPCTB
      type(*), intent(in) :: UNUSED41(*)
      integer(c_int64_t), intent(inout) :: HEADER(*)
      real(c_double), intent(in) :: HTVAL(*)
      integer(c_int64_t), intent(in) :: NTHIS(*)
      real(c_double), intent(in) :: HTERR(*)
      real(c_double), intent(in) :: HTRAT(*)
      integer(c_int64_t), intent(in) :: LHIST
      real(c_double), intent(in) :: HSVAL(*)
      real(c_double), intent(in) :: HSERR(*)
      real(c_double), intent(in) :: HSRAT(*)
      real(c_double), intent(in) :: HMAXR(*)
      real(c_double), intent(in) :: HMAXV(*)
      integer(c_int64_t), intent(in) :: HMAXE(*)
      integer(c_int64_t), intent(in) :: IHMODE
    end subroutine CVB_INHALR

    ! Report section of a block converged by Broyden's method on tear streams.
    subroutine CVB_BRYSTR(BLOCK, IRES, UNUSED3, IDENT, IDENT2, ICONV, UNUSED7, IPARAM, &
        UNUSED9, ENTRY, NVAR, SPECRW, NSPEC, CODES, FLAGS, N, INEWT, UNUSED18, RPARAM, &
        UNUSED20, NEWX, X, ERR, TOL, XMIN, XMAX, SCALE, UNUSED28, UNUSED29, VTAB1, LVTAB1, &
        VTAB3, VTAB2, LVTAB2, VTAB6, UNUSED36, UNUSED37, UNUSED38, SPCTAB, LSPCTB, UNUSED41, &
        HEADER, HTVAL, NTHIS, HTERR, HTRAT, LHIST, HSVAL, HSERR, HSRAT, HMAXR, HMAXV, HMAXE, &
        IHMODE) &
        bind(C, name="CVB_BRYSTR")
      import :: c_int64_t, c_double
      integer(c_int64_t), intent(in) :: BLOCK
      integer(c_int64_t), intent(in) :: IRES(*)
      type(*), intent(in) :: UNUSED3(*)
      integer(c_int64_t), intent(in) :: IDENT(*)
      integer(c_int64_t), intent(in) :: IDENT2(*)
      integer(c_int64_t), intent(in) :: ICONV(*)
      type(*), intent(in) :: UNUSED7(*)
      integer(c_int64_t), intent(in) :: IPARAM(*)
      type(*), intent(in) :: UNUSED9(*)
      integer(c_int64_t), intent(in) :: ENTRY(*)
      integer(c_int64_t), intent(in) :: NVAR
      integer(c_int64_t), intent(in) :: SPECRW(*)
      integer(c_int64_t), intent(in) :: NSPEC
      integer(c_int64_t), intent(in) :: CODES(*)
      integer(c_int64_t), intent(inout) :: FLAGS(*)
      integer(c_int64_t), intent(in) :: N
      integer(c_int64_t), intent(in) :: INEWT(*)
      type(*), intent(in) :: UNUSED18(*)
      real(c_double), intent(in) :: RPARAM(*)
      type(*), intent(in) :: UNUSED20(*)
      real(c_double), intent(in) :: NEWX(*)
      real(c_double), intent(in) :: X(*)
      real(c_double), intent(in) :: ERR(*)
      real(c_double), intent(in) :: TOL(*)
      real(c_double), intent(in) :: XMIN(*)
      real(c_double), intent(in) :: XMAX(*)
      real(c_double), intent(in) :: SCALE(*)
      type(*), intent(in) :: UNUSED28(*)
      type(*), intent(in) :: UNUSED29(*)
      integer(c_int64_t), intent(in) :: VTAB1(*)
      integer(c_int64_t), intent(in) :: LVTAB1
      integer(c_int64_t), intent(in) :: VTAB3(*)
      integer(c_int64_t), intent(in) :: VTAB2(*)
      integer(c_int64_t), intent(in) :: LVTAB2
      integer(c_int64_t), intent(in) :: VTAB6(*)
      type(*), intent(in) :: UNUSED36(*)
      type(*), intent(in) :: UNUSED37(*)
      type(*), intent(in) :: UNUSED38(*)
      integer(c_int64_t), intent(in) :: SPCTAB(*)
      integer(c_int64_t), intent(in) :: LSPCTB
      type(*), intent(in) :: UNUSED41(*)
      integer(c_int64_t), intent(inout) :: HEADER(*)
      real(c_double), intent(in) :: HTVAL(*)
      integer(c_int64_t), intent(in) :: NTHIS(*)
      real(c_double), intent(in) :: HTERR(*)
      real(c_double), intent(in) :: HTRAT(*)
      integer(c_int64_t), intent(in) :: LHIST
      real(c_double), intent(in) :: HSVAL(*)
      real(c_double), intent(in) :: HSERR(*)
      real(c_double), intent(in) :: HSRAT(*)
      real(c_double), intent(in) :: HMAXR(*)
      real(c_double), intent(in) :: HMAXV(*)
      integer(c_int64_t), intent(in) :: HMAXE(*)
      integer(c_int64_t), intent(in) :: IHMODE
    end subroutine CVB_BRYSTR

    ! Report section of a block converged by Broyden's method on design specs.
    subroutine CVB_BRYSPR(BLOCK, IRES, UNUSED3, IDENT, IDENT2, ICONV, UNUSED7, IPARAM, &
        UNUSED9, ENTRY, NVAR, SPECRW, NSPEC, CODES, FLAGS, N, INEWT, UNUSED18, RPARAM, &
        UNUSED20, NEWX, X, ERR, TOL, XMIN, XMAX, SCALE, UNUSED28, UNUSED29, VTAB1, LVTAB1, &
        VTAB3, VTAB2, LVTAB2, VTAB6, UNUSED36, UNUSED37, UNUSED38, SPCTAB, LSPCTB, UNUSED41, &
        HEADER, HTVAL, NTHIS, HTERR, HTRAT, LHIST, HSVAL, HSERR, HSRAT, HMAXR, HMAXV, HMAXE, &
        IHMODE) &
        bind(C, name="CVB_BRYSPR")
      import :: c_int64_t, c_double
      integer(c_int64_t), intent(in) :: BLOCK
      integer(c_int64_t), intent(in) :: IRES(*)
      type(*), intent(in) :: UNUSED3(*)
      integer(c_int64_t), intent(in) :: IDENT(*)
      integer(c_int64_t), intent(in) :: IDENT2(*)
      integer(c_int64_t), intent(in) :: ICONV(*)
      type(*), intent(in) :: UNUSED7(*)
      integer(c_int64_t), intent(in) :: IPARAM(*)
      type(*), intent(in) :: UNUSED9(*)
      integer(c_int64_t), intent(in) :: ENTRY(*)
      integer(c_int64_t), intent(in) :: NVAR
      integer(c_int64_t), intent(in) :: SPECRW(*)
      integer(c_int64_t), intent(in) :: NSPEC
      integer(c_int64_t), intent(in) :: CODES(*)
      integer(c_int64_t), intent(inout) :: FLAGS(*)
      integer(c_int64_t), intent(in) :: N
      integer(c_int64_t), intent(in) :: INEWT(*)
      type(*), intent(in) :: UNUSED18(*)
      real(c_double), intent(in) :: RPARAM(*)
      type(*), intent(in) :: UNUSED20(*)
      real(c_double), intent(in) :: NEWX(*)
      real(c_double), intent(in) :: X(*)
      real(c_double), intent(in) :: ERR(*)
      real(c_double), intent(in) :: TOL(*)
      real(c_double), intent(in) :: XMIN(*)
      real(c_double), intent(in) :: XMAX(*)
      real(c_double), intent(in) :: SCALE(*)
      type(*), intent(in) :: UNUSED28(*)
      type(*), intent(in) :: UNUSED29(*)
      integer(c_int64_t), intent(in) :: VTAB1(*)
      integer(c_int64_t), intent(in) :: LVTAB1
      integer(c_int64_t), intent(in) :: VTAB3(*)
      integer(c_int64_t), intent(in) :: VTAB2(*)
      integer(c_int64_t), intent(in) :: LVTAB2
      integer(c_int64_t), intent(in) :: VTAB6(*)
      type(*), intent(in) :: UNUSED36(*)
      type(*), intent(in) :: UNUSED37(*)
      type(*), intent(in) :: UNUSED38(*)
      integer(c_int64_t), intent(in) :: SPCTAB(*)
      integer(c_int64_t), intent(in) :: LSPCTB
      type(*), intent(in) :: UNUSED41(*)
      integer(c_int64_t), intent(inout) :: HEADER(*)
      real(c_double), intent(in) :: HTVAL(*)
      integer(c_int64_t), intent(in) :: NTHIS(*)
      real(c_double), intent(in) :: HTERR(*)
      real(c_double), intent(in) :: HTRAT(*)
      integer(c_int64_t), intent(in) :: LHIST
      real(c_double), intent(in) :: HSVAL(*)
      real(c_double), intent(in) :: HSERR(*)
      real(c_double), intent(in) :: HSRAT(*)
      real(c_double), intent(in) :: HMAXR(*)
      real(c_double), intent(in) :: HMAXV(*)
      integer(c_int64_t), intent(in) :: HMAXE(*)
      integer(c_int64_t), intent(in) :: IHMODE
    end subroutine CVB_BRYSPR

    ! Report section of a block converged by Broyden's method on tear streams and specs together.
    subroutine CVB_BRYDER(BLOCK, IRES, UNUSED3, IDENT, IDENT2, ICONV, UNUSED7, IPARAM, &
        UNUSED9, ENTRY, NVAR, SPECRW, NSPEC, CODES, FLAGS, N, INEWT, UNUSED18, RPARAM, &
        UNUSED20, NEWX, X, ERR, TOL, XMIN, XMAX, SCALE, UNUSED28, UNUSED29, VTAB1, LVTAB1, &
        VTAB3, VTAB2, LVTAB2, VTAB6, UNUSED36, UNUSED37, UNUSED38, SPCTAB, LSPCTB, UNUSED41, &
        HEADER, HTVAL, NTHIS, HTERR, HTRAT, LHIST, HSVAL, HSERR, HSRAT, HMAXR, HMAXV, HMAXE, &
        IHMODE) &
        bind(C, name="CVB_BRYDER")
      import :: c_int64_t, c_double
      integer(c_int64_t), intent(in) :: BLOCK
      integer(c_int64_t), intent(in) :: IRES(*)
      type(*), intent(in) :: UNUSED3(*)
      integer(c_int64_t), intent(in) :: IDENT(*)
      integer(c_int64_t), intent(in) :: IDENT2(*)
      integer(c_int64_t), intent(in) :: ICONV(*)
      type(*), intent(in) :: UNUSED7(*)
      integer(c_int64_t), intent(in) :: IPARAM(*)
      type(*), intent(in) :: UNUSED9(*)
      integer(c_int64_t), intent(in) :: ENTRY(*)
      integer(c_int64_t), intent(in) :: NVAR
      integer(c_int64_t), intent(in) :: SPECRW(*)
      integer(c_int64_t), intent(in) :: NSPEC
      integer(c_int64_t), intent(in) :: CODES(*)
      integer(c_int64_t), intent(inout) :: FLAGS(*)
      integer(c_int64_t), intent(in) :: N
      integer(c_int64_t), intent(in) :: INEWT(*)
      type(*), intent(in) :: UNUSED18(*)
      real(c_double), intent(in) :: RPARAM(*)
      type(*), intent(in) :: UNUSED20(*)
      real(c_double), intent(in) :: NEWX(*)
      real(c_double), intent(in) :: X(*)
      real(c_double), intent(in) :: ERR(*)
      real(c_double), intent(in) :: TOL(*)
      real(c_double), intent(in) :: XMIN(*)
      real(c_double), intent(in) :: XMAX(*)
      real(c_double), intent(in) :: SCALE(*)
      type(*), intent(in) :: UNUSED28(*)
      type(*), intent(in) :: UNUSED29(*)
      integer(c_int64_t), intent(in) :: VTAB1(*)
      integer(c_int64_t), intent(in) :: LVTAB1
      integer(c_int64_t), intent(in) :: VTAB3(*)
      integer(c_int64_t), intent(in) :: VTAB2(*)
      integer(c_int64_t), intent(in) :: LVTAB2
      integer(c_int64_t), intent(in) :: VTAB6(*)
      type(*), intent(in) :: UNUSED36(*)
      type(*), intent(in) :: UNUSED37(*)
      type(*), intent(in) :: UNUSED38(*)
      integer(c_int64_t), intent(in) :: SPCTAB(*)
      integer(c_int64_t), intent(in) :: LSPCTB
      type(*), intent(in) :: UNUSED41(*)
      integer(c_int64_t), intent(inout) :: HEADER(*)
      real(c_double), intent(in) :: HTVAL(*)
      integer(c_int64_t), intent(in) :: NTHIS(*)
      real(c_double), intent(in) :: HTERR(*)
      real(c_double), intent(in) :: HTRAT(*)
      integer(c_int64_t), intent(in) :: LHIST
      real(c_double), intent(in) :: HSVAL(*)
      real(c_double), intent(in) :: HSERR(*)
      real(c_double), intent(in) :: HSRAT(*)
      real(c_double), intent(in) :: HMAXR(*)
      real(c_double), intent(in) :: HMAXV(*)
      integer(c_int64_t), intent(in) :: HMAXE(*)
      integer(c_int64_t), intent(in) :: IHMODE
    end subroutine CVB_BRYDER

    ! Report section of a block converged by Newton's method.
    subroutine CVB_NEWTNR(BLOCK, IRES, UNUSED3, IDENT, IDENT2, ICONV, UNUSED7, IPARAM, &
        UNUSED9, ENTRY, NVAR, SPECRW, NSPEC, CODES, FLAGS, N, INEWT, UNUSED18, RPARAM, &
        UNUSED20, NEWX, X, ERR, TOL, XMIN, XMAX, SCALE, UNUSED28, UNUSED29, VTAB1, LVTAB1, &
        VTAB3, VTAB2, LVTAB2, VTAB6, UNUSED36, UNUSED37, UNUSED38, SPCTAB, LSPCTB, UNUSED41, &
        HEADER, HTVAL, NTHIS, HTERR, HTRAT, LHIST, HSVAL, HSERR, HSRAT, HMAXR, HMAXV, HMAXE, &
        IHMODE) &
        bind(C, name="CVB_NEWTNR")
      import :: c_int64_t, c_double
      integer(c_int64_t), intent(in) :: BLOCK
      integer(c_int64_t), intent(in) :: IRES(*)
      type(*), intent(in) :: UNUSED3(*)
      integer(c_int64_t), intent(in) :: IDENT(*)
      integer(c_int64_t), intent(in) :: IDENT2(*)
      integer(c_int64_t), intent(in) :: ICONV(*)
      type(*), intent(in) :: UNUSED7(*)
      integer(c_int64_t), intent(in) :: IPARAM(*)
      type(*), intent(in) :: UNUSED9(*)
      integer(c_int64_t), intent(in) :: ENTRY(*)
      integer(c_int64_t), intent(in) :: NVAR
      integer(c_int64_t), intent(in) :: SPECRW(*)
      integer(c_int64_t), intent(in) :: NSPEC
      integer(c_int64_t), intent(in) :: CODES(*)
      integer(c_int64_t), intent(inout) :: FLAGS(*)
      integer(c_int64_t), intent(in) :: N
      integer(c_int64_t), intent(in) :: INEWT(*)
      type(*), intent(in) :: UNUSED18(*)
      real(c_double), intent(in) :: RPARAM(*)
      type(*), intent(in) :: UNUSED20(*)
      real(c_double), intent(in) :: NEWX(*)
      real(c_double), intent(in) :: X(*)
      real(c_double), intent(in) :: ERR(*)
      real(c_double), intent(in) :: TOL(*)
      real(c_double), intent(in) :: XMIN(*)
      real(c_double), intent(in) :: XMAX(*)
      real(c_double), intent(in) :: SCALE(*)
      type(*), intent(in) :: UNUSED28(*)
      type(*), intent(in) :: UNUSED29(*)
      integer(c_int64_t), intent(in) :: VTAB1(*)
      integer(c_int64_t), intent(in) :: LVTAB1
      integer(c_int64_t), intent(in) :: VTAB3(*)
      integer(c_int64_t), intent(in) :: VTAB2(*)
      integer(c_int64_t), intent(in) :: LVTAB2
      integer(c_int64_t), intent(in) :: VTAB6(*)
      type(*), intent(in) :: UNUSED36(*)
      type(*), intent(in) :: UNUSED37(*)
      type(*), intent(in) :: UNUSED38(*)
      integer(c_int64_t), intent(in) :: SPCTAB(*)
      integer(c_int64_t), intent(in) :: LSPCTB
      type(*), intent(in) :: UNUSED41(*)
      integer(c_int64_t), intent(inout) :: HEADER(*)
      real(c_double), intent(in) :: HTVAL(*)
      integer(c_int64_t), intent(in) :: NTHIS(*)
      real(c_double), intent(in) :: HTERR(*)
      real(c_double), intent(in) :: HTRAT(*)
      integer(c_int64_t), intent(in) :: LHIST
      real(c_double), intent(in) :: HSVAL(*)
      real(c_double), intent(in) :: HSERR(*)
      real(c_double), intent(in) :: HSRAT(*)
      real(c_double), intent(in) :: HMAXR(*)
      real(c_double), intent(in) :: HMAXV(*)
      integer(c_int64_t), intent(in) :: HMAXE(*)
      integer(c_int64_t), intent(in) :: IHMODE
    end subroutine CVB_NEWTNR

    ! Report section of a block converged by the multivariable solver.
    subroutine CVB_MLTVRR(BLOCK, IRES, UNUSED3, IDENT, IDENT2, ICONV, UNUSED7, IPARAM, &
        UNUSED9, ENTRY, NVAR, SPECRW, NSPEC, CODES, FLAGS, N, INEWT, UNUSED18, RPARAM, &
        UNUSED20, NEWX, X, ERR, TOL, XMIN, XMAX, SCALE, UNUSED28, UNUSED29, VTAB1, LVTAB1, &
        VTAB3, VTAB2, LVTAB2, VTAB6, UNUSED36, UNUSED37, UNUSED38, SPCTAB, LSPCTB, UNUSED41, &
        HEADER, HTVAL, NTHIS, HTERR, HTRAT, LHIST, HSVAL, HSERR, HSRAT, HMAXR, HMAXV, HMAXE, &
        IHMODE) &
        bind(C, name="CVB_MLTVRR")
      import :: c_int64_t, c_double
      integer(c_int64_t), intent(in) :: BLOCK
      integer(c_int64_t), intent(in) :: IRES(*)
      type(*), intent(in) :: UNUSED3(*)
      integer(c_int64_t), intent(in) :: IDENT(*)
      integer(c_int64_t), intent(in) :: IDENT2(*)
      integer(c_int64_t), intent(in) :: ICONV(*)
      type(*), intent(in) :: UNUSED7(*)
      integer(c_int64_t), intent(in) :: IPARAM(*)
      type(*), intent(in) :: UNUSED9(*)
      integer(c_int64_t), intent(in) :: ENTRY(*)
      integer(c_int64_t), intent(in) :: NVAR
      integer(c_int64_t), intent(in) :: SPECRW(*)
      integer(c_int64_t), intent(in) :: NSPEC
      integer(c_int64_t), intent(in) :: CODES(*)
      integer(c_int64_t), intent(inout) :: FLAGS(*)
      integer(c_int64_t), intent(in) :: N
      integer(c_int64_t), intent(in) :: INEWT(*)
      type(*), intent(in) :: UNUSED18(*)
      real(c_double), intent(in) :: RPARAM(*)
      type(*), intent(in) :: UNUSED20(*)
      real(c_double), intent(in) :: NEWX(*)
      real(c_double), intent(in) :: X(*)
      real(c_double), intent(in) :: ERR(*)
      real(c_double), intent(in) :: TOL(*)
      real(c_double), intent(in) :: XMIN(*)
      real(c_double), intent(in) :: XMAX(*)
      real(c_double), intent(in) :: SCALE(*)
      type(*), intent(in) :: UNUSED28(*)
      type(*), intent(in) :: UNUSED29(*)
      integer(c_int64_t), intent(in) :: VTAB1(*)
      integer(c_int64_t), intent(in) :: LVTAB1
      integer(c_int64_t), intent(in) :: VTAB3(*)
      integer(c_int64_t), intent(in) :: VTAB2(*)
      integer(c_int64_t), intent(in) :: LVTAB2
      integer(c_int64_t), intent(in) :: VTAB6(*)
      type(*), intent(in) :: UNUSED36(*)
      type(*), intent(in) :: UNUSED37(*)
      type(*), intent(in) :: UNUSED38(*)
      integer(c_int64_t), intent(in) :: SPCTAB(*)
      integer(c_int64_t), intent(in) :: LSPCTB
      type(*), intent(in) :: UNUSED41(*)
      integer(c_int64_t), intent(inout) :: HEADER(*)
      real(c_double), intent(in) :: HTVAL(*)
      integer(c_int64_t), intent(in) :: NTHIS(*)
      real(c_double), intent(in) :: HTERR(*)
      real(c_double), intent(in) :: HTRAT(*)
      integer(c_int64_t), intent(in) :: LHIST
      real(c_double), intent(in) :: HSVAL(*)
      real(c_double), intent(in) :: HSERR(*)
      real(c_double), intent(in) :: HSRAT(*)
      real(c_double), intent(in) :: HMAXR(*)
      real(c_double), intent(in) :: HMAXV(*)
      integer(c_int64_t), intent(in) :: HMAXE(*)
      integer(c_int64_t), intent(in) :: IHMODE
    end subroutine CVB_MLTVRR

    ! -- optimization report --
    ! The OPT_STAT data set of a block.
    subroutine CVB_OPTSUM(ISTAT, IDENT, IDENT2, C1, C2, C3, C4, MCLASS, OBJ, BLOCK) &
        bind(C, name="CVB_OPTSUM")
      import :: c_int64_t, c_double
      integer(c_int64_t), intent(in) :: ISTAT
      integer(c_int64_t), intent(in) :: IDENT(*)
      integer(c_int64_t), intent(in) :: IDENT2(*)
      integer(c_int64_t), intent(in) :: C1
      integer(c_int64_t), intent(in) :: C2
      integer(c_int64_t), intent(in) :: C3
      integer(c_int64_t), intent(in) :: C4
      integer(c_int64_t), intent(in) :: MCLASS
      real(c_double), intent(in) :: OBJ
      integer(c_int64_t), intent(in) :: BLOCK
    end subroutine CVB_OPTSUM

    ! Name lines of an optimization block.
    subroutine CVB_OPTNMS(BLOCK, UNUSED2, MODE, NVAR, ENTRY, NCON, CONRW, VTAB1, LVTAB1, &
        UNUSED10, VTAB2, LVTAB2, UNUSED13, UNUSED14, UNUSED15, UNUSED16, SPCTAB, LSPCTB, &
        UNUSED19, UNUSED20, TRITEM, UNUSED22, CNITEM, IUNIT, UNUSED25, NTEAR, UNUSED27, &
        CLITEM) &
        bind(C, name="CVB_OPTNMS")
      import :: c_int64_t, c_double
      integer(c_int64_t), intent(in) :: BLOCK
      type(*), intent(in) :: UNUSED2(*)
      integer(c_int64_t), intent(in) :: MODE
      integer(c_int64_t), intent(in) :: NVAR
      integer(c_int64_t), intent(in) :: ENTRY(*)
      integer(c_int64_t), intent(in) :: NCON
      integer(c_int64_t), intent(in) :: CONRW(*)
      integer(c_int64_t), intent(in) :: VTAB1(*)
      integer(c_int64_t), intent(in) :: LVTAB1
      type(*), intent(in) :: UNUSED10(*)
      integer(c_int64_t), intent(in) :: VTAB2(*)
      integer(c_int64_t), intent(in) :: LVTAB2
      type(*), intent(in) :: UNUSED13(*)
      type(*), intent(in) :: UNUSED14(*)
      type(*), intent(in) :: UNUSED15(*)
      type(*), intent(in) :: UNUSED16(*)
      integer(c_int64_t), intent(in) :: SPCTAB(*)
      integer(c_int64_t), intent(in) :: LSPCTB
      type(*), intent(in) :: UNUSED19(*)
      type(*), intent(in) :: UNUSED20(*)
      integer(c_int64_t), intent(inout) :: TRITEM(*)
      type(*), intent(in) :: UNUSED22(*)
      integer(c_int64_t), intent(inout) :: CNITEM(*)
      integer(c_int64_t), intent(in) :: IUNIT
      type(*), intent(in) :: UNUSED25(*)
      integer(c_int64_t), intent(in) :: NTEAR
      type(*), intent(in) :: UNUSED27(*)
      integer(c_int64_t), intent(inout) :: CLITEM(*)
    end subroutine CVB_OPTNMS

    ! Status and final values of an optimization block.
    subroutine CVB_OPTHIS(NEWX, X, XMIN, XMAX, ERR, N, IUNIT, CODES, IDENT, IDENT2, NTOTAL, &
        ISTAT, KIND, ENTRY, NENT, VTAB1, LVTAB1, VTAB3, VTAB2, LVTAB2, VTAB6, NCON, FLAGS, &
        HEADER, SCALE, IRES, TOL, OBJ, NDEC, UNUSED30, UNUSED31, UNUSED32, UNUSED33, &
        UNUSED34, UNUSED35, UNUSED36, M, NLAST, NCNT2, ITERM, LNAMES, UNUSED42, NAMES, &
        BLOCK) &
        bind(C, name="CVB_OPTHIS")
      import :: c_int64_t, c_double
      real(c_double), intent(in) :: NEWX(*)
      real(c_double), intent(in) :: X(*)
      real(c_double), intent(in) :: XMIN(*)
      real(c_double), intent(in) :: XMAX(*)
      real(c_double), intent(in) :: ERR(*)
      integer(c_int64_t), intent(in) :: N
      integer(c_int64_t), intent(in) :: IUNIT
      integer(c_int64_t), intent(in) :: CODES(*)
      integer(c_int64_t), intent(in) :: IDENT(*)
      integer(c_int64_t), intent(in) :: IDENT2(*)
      integer(c_int64_t), intent(in) :: NTOTAL
      integer(c_int64_t), intent(in) :: ISTAT
      integer(c_int64_t), intent(in) :: KIND
      integer(c_int64_t), intent(in) :: ENTRY(*)
      integer(c_int64_t), intent(in) :: NENT
      integer(c_int64_t), intent(in) :: VTAB1(*)
      integer(c_int64_t), intent(in) :: LVTAB1
      integer(c_int64_t), intent(in) :: VTAB3(*)
      integer(c_int64_t), intent(in) :: VTAB2(*)
      integer(c_int64_t), intent(in) :: LVTAB2
      integer(c_int64_t), intent(in) :: VTAB6(*)
      integer(c_int64_t), intent(in) :: NCON
      integer(c_int64_t), intent(inout) :: FLAGS(*)
      integer(c_int64_t), intent(in) :: HEADER(*)
      real(c_double), intent(in) :: SCALE(*)
      integer(c_int64_t), intent(in) :: IRES(*)
      real(c_double), intent(in) :: TOL(*)
      real(c_double), intent(in) :: OBJ
      integer(c_int64_t), intent(in) :: NDEC
      type(*), intent(in) :: UNUSED30(*)
      type(*), intent(in) :: UNUSED31(*)
      type(*), intent(in) :: UNUSED32(*)
      type(*), intent(in) :: UNUSED33(*)
      type(*), intent(in) :: UNUSED34(*)
      type(*), intent(in) :: UNUSED35(*)
      type(*), intent(in) :: UNUSED36(*)
      integer(c_int64_t), intent(in) :: M
      integer(c_int64_t), intent(in) :: NLAST
      integer(c_int64_t), intent(in) :: NCNT2
      integer(c_int64_t), intent(in) :: ITERM
      integer(c_int64_t), intent(in) :: LNAMES
      type(*), intent(in) :: UNUSED42(*)
      integer(c_int64_t), intent(in) :: NAMES(*)
      integer(c_int64_t), intent(in) :: BLOCK
    end subroutine CVB_OPTHIS

    ! Report section of an SQP optimization block.
    subroutine CVB_IPHR(BLOCK, IRES, UNUSED3, IDENT, IDENT2, ICONV, UNUSED7, IPARAM, &
        UNUSED9, ENTRY, NVAR, CONRW, NCON, CODES, FLAGS, N, IWORK, KIW, RPARAM, UNUSED20, &
        NEWX, X, ERR, TOL, XMIN, XMAX, SCALE, RWORK, UNUSED29, VTAB1, LVTAB1, VTAB3, VTAB2, &
        LVTAB2, VTAB6, SPCTAB, LSPCTB, SPCTB3, CONTAB, LCONTB, UNUSED41, HEADER, OBJ, &
        UNUSED44, UNUSED45, NDEC, M, UNUSED48, LCIDS, UNUSED50, CIDS, NCENT) &
        bind(C, name="CVB_IPHR")
      import :: c_int64_t, c_double
      integer(c_int64_t), intent(in) :: BLOCK
      integer(c_int64_t), intent(in) :: IRES(*)
      type(*), intent(in) :: UNUSED3(*)
      integer(c_int64_t), intent(in) :: IDENT(*)
      integer(c_int64_t), intent(in) :: IDENT2(*)
      integer(c_int64_t), intent(in) :: ICONV(*)
      type(*), intent(in) :: UNUSED7(*)
      integer(c_int64_t), intent(in) :: IPARAM(*)
      type(*), intent(in) :: UNUSED9(*)
      integer(c_int64_t), intent(in) :: ENTRY(*)
      integer(c_int64_t), intent(in) :: NVAR
      integer(c_int64_t), intent(in) :: CONRW(*)
      integer(c_int64_t), intent(in) :: NCON
      integer(c_int64_t), intent(in) :: CODES(*)
      integer(c_int64_t), intent(inout) :: FLAGS(*)
      integer(c_int64_t), intent(in) :: N
      integer(c_int64_t), intent(in) :: IWORK(*)
      integer(c_int64_t), intent(in) :: KIW
      real(c_double), intent(inout) :: RPARAM(*)
      type(*), intent(in) :: UNUSED20(*)
      real(c_double), intent(in) :: NEWX(*)
      real(c_double), intent(in) :: X(*)
      real(c_double), intent(in) :: ERR(*)
      real(c_double), intent(in) :: TOL(*)
      real(c_double), intent(in) :: XMIN(*)
      real(c_double), intent(in) :: XMAX(*)
      real(c_double), intent(in) :: SCALE(*)
      real(c_double), intent(in) :: RWORK(*)
      type(*), intent(in) :: UNUSED29(*)
      integer(c_int64_t), intent(in) :: VTAB1(*)
      integer(c_int64_t), intent(in) :: LVTAB1
      integer(c_int64_t), intent(in) :: VTAB3(*)
      integer(c_int64_t), intent(in) :: VTAB2(*)
      integer(c_int64_t), intent(in) :: LVTAB2
      integer(c_int64_t), intent(in) :: VTAB6(*)
      integer(c_int64_t), intent(in) :: SPCTAB(*)
      integer(c_int64_t), intent(in) :: LSPCTB
      integer(c_int64_t), intent(in) :: SPCTB3
      integer(c_int64_t), intent(in) :: CONTAB(*)
      integer(c_int64_t), intent(in) :: LCONTB
      type(*), intent(in) :: UNUSED41(*)
      integer(c_int64_t), intent(inout) :: HEADER(*)
      real(c_double), intent(in) :: OBJ
      type(*), intent(in) :: UNUSED44(*)
      type(*), intent(in) :: UNUSED45(*)
      integer(c_int64_t), intent(in) :: NDEC
      integer(c_int64_t), intent(in) :: M
      type(*), intent(in) :: UNUSED48(*)
      integer(c_int64_t), intent(in) :: LCIDS
      type(*), intent(in) :: UNUSED50(*)
      integer(c_int64_t), intent(in) :: CIDS(*)
      integer(c_int64_t), intent(in) :: NCENT
    end subroutine CVB_IPHR

    ! Report section of a Complex-method block.
    subroutine CVB_CMPLXR(BLOCK, IRES, UNUSED3, IDENT, IDENT2, ICONV, UNUSED7, IPARAM, &
        UNUSED9, ENTRY, NVAR, CONRW, NCON, CODES, FLAGS, N, IWORK, KIW, RPARAM, UNUSED20, &
        NEWX, X, ERR, TOL, XMIN, XMAX, SCALE, RWORK, UNUSED29, VTAB1, LVTAB1, VTAB3, VTAB2, &
        LVTAB2, VTAB6, SPCTAB, LSPCTB, SPCTB3, CONTAB, LCONTB, UNUSED41, HEADER, OBJ, &
        UNUSED44, UNUSED45, NDEC, M, UNUSED48, LCIDS, UNUSED50, CIDS, NCENT) &
        bind(C, name="CVB_CMPLXR")
      import :: c_int64_t, c_double
      integer(c_int64_t), intent(in) :: BLOCK
      integer(c_int64_t), intent(in) :: IRES(*)
      type(*), intent(in) :: UNUSED3(*)
      integer(c_int64_t), intent(in) :: IDENT(*)
      integer(c_int64_t), intent(in) :: IDENT2(*)
      integer(c_int64_t), intent(in) :: ICONV(*)
      type(*), intent(in) :: UNUSED7(*)
      integer(c_int64_t), intent(in) :: IPARAM(*)
      type(*), intent(in) :: UNUSED9(*)
      integer(c_int64_t), intent(in) :: ENTRY(*)
      integer(c_int64_t), intent(in) :: NVAR
      integer(c_int64_t), intent(in) :: CONRW(*)
      integer(c_int64_t), intent(in) :: NCON
      integer(c_int64_t), intent(in) :: CODES(*)
      integer(c_int64_t), intent(inout) :: FLAGS(*)
      integer(c_int64_t), intent(in) :: N
      integer(c_int64_t), intent(in) :: IWORK(*)
      integer(c_int64_t), intent(in) :: KIW
      real(c_double), intent(inout) :: RPARAM(*)
      type(*), intent(in) :: UNUSED20(*)
      real(c_double), intent(in) :: NEWX(*)
      real(c_double), intent(in) :: X(*)
      real(c_double), intent(in) :: ERR(*)
      real(c_double), intent(in) :: TOL(*)
      real(c_double), intent(in) :: XMIN(*)
      real(c_double), intent(in) :: XMAX(*)
      real(c_double), intent(in) :: SCALE(*)
      real(c_double), intent(in) :: RWORK(*)
      type(*), intent(in) :: UNUSED29(*)
      integer(c_int64_t), intent(in) :: VTAB1(*)
      integer(c_int64_t), intent(in) :: LVTAB1
      integer(c_int64_t), intent(in) :: VTAB3(*)
      integer(c_int64_t), intent(in) :: VTAB2(*)
      integer(c_int64_t), intent(in) :: LVTAB2
      integer(c_int64_t), intent(in) :: VTAB6(*)
      integer(c_int64_t), intent(in) :: SPCTAB(*)
      integer(c_int64_t), intent(in) :: LSPCTB
      integer(c_int64_t), intent(in) :: SPCTB3
      integer(c_int64_t), intent(in) :: CONTAB(*)
      integer(c_int64_t), intent(in) :: LCONTB
      type(*), intent(in) :: UNUSED41(*)
      integer(c_int64_t), intent(inout) :: HEADER(*)
      real(c_double), intent(in) :: OBJ
      type(*), intent(in) :: UNUSED44(*)
      type(*), intent(in) :: UNUSED45(*)
      integer(c_int64_t), intent(in) :: NDEC
      integer(c_int64_t), intent(in) :: M
      type(*), intent(in) :: UNUSED48(*)
      integer(c_int64_t), intent(in) :: LCIDS
      type(*), intent(in) :: UNUSED50(*)
      integer(c_int64_t), intent(in) :: CIDS(*)
      integer(c_int64_t), intent(in) :: NCENT
    end subroutine CVB_CMPLXR

    ! Report section of a BOBYQA block.
    subroutine CVB_BOBYQAR(BLOCK, IRES, UNUSED3, IDENT, IDENT2, ICONV, UNUSED7, IPARAM, &
        UNUSED9, ENTRY, NVAR, CONRW, NCON, CODES, FLAGS, N, IWORK, KIW, RPARAM, UNUSED20, &
        NEWX, X, ERR, TOL, XMIN, XMAX, SCALE, RWORK, UNUSED29, VTAB1, LVTAB1, VTAB3, VTAB2, &
        LVTAB2, VTAB6, SPCTAB, LSPCTB, SPCTB3, CONTAB, LCONTB, UNUSED41, HEADER, OBJ, &
        UNUSED44, UNUSED45, NDEC, M, UNUSED48, LCIDS, UNUSED50, CIDS, NCENT) &
        bind(C, name="CVB_BOBYQAR")
      import :: c_int64_t, c_double
      integer(c_int64_t), intent(in) :: BLOCK
      integer(c_int64_t), intent(in) :: IRES(*)
      type(*), intent(in) :: UNUSED3(*)
      integer(c_int64_t), intent(in) :: IDENT(*)
      integer(c_int64_t), intent(in) :: IDENT2(*)
      integer(c_int64_t), intent(in) :: ICONV(*)
      type(*), intent(in) :: UNUSED7(*)
      integer(c_int64_t), intent(in) :: IPARAM(*)
      type(*), intent(in) :: UNUSED9(*)
      integer(c_int64_t), intent(in) :: ENTRY(*)
      integer(c_int64_t), intent(in) :: NVAR
      integer(c_int64_t), intent(in) :: CONRW(*)
      integer(c_int64_t), intent(in) :: NCON
      integer(c_int64_t), intent(in) :: CODES(*)
      integer(c_int64_t), intent(inout) :: FLAGS(*)
      integer(c_int64_t), intent(in) :: N
      integer(c_int64_t), intent(in) :: IWORK(*)
      integer(c_int64_t), intent(in) :: KIW
      real(c_double), intent(inout) :: RPARAM(*)
      type(*), intent(in) :: UNUSED20(*)
      real(c_double), intent(in) :: NEWX(*)
      real(c_double), intent(in) :: X(*)
      real(c_double), intent(in) :: ERR(*)
      real(c_double), intent(in) :: TOL(*)
      real(c_double), intent(in) :: XMIN(*)
      real(c_double), intent(in) :: XMAX(*)
      real(c_double), intent(in) :: SCALE(*)
      real(c_double), intent(in) :: RWORK(*)
      type(*), intent(in) :: UNUSED29(*)
      integer(c_int64_t), intent(in) :: VTAB1(*)
      integer(c_int64_t), intent(in) :: LVTAB1
      integer(c_int64_t), intent(in) :: VTAB3(*)
      integer(c_int64_t), intent(in) :: VTAB2(*)
      integer(c_int64_t), intent(in) :: LVTAB2
      integer(c_int64_t), intent(in) :: VTAB6(*)
      integer(c_int64_t), intent(in) :: SPCTAB(*)
      integer(c_int64_t), intent(in) :: LSPCTB
      integer(c_int64_t), intent(in) :: SPCTB3
      integer(c_int64_t), intent(in) :: CONTAB(*)
      integer(c_int64_t), intent(in) :: LCONTB
      type(*), intent(in) :: UNUSED41(*)
      integer(c_int64_t), intent(inout) :: HEADER(*)
      real(c_double), intent(in) :: OBJ
      type(*), intent(in) :: UNUSED44(*)
      type(*), intent(in) :: UNUSED45(*)
      integer(c_int64_t), intent(in) :: NDEC
      integer(c_int64_t), intent(in) :: M
      type(*), intent(in) :: UNUSED48(*)
      integer(c_int64_t), intent(in) :: LCIDS
      type(*), intent(in) :: UNUSED50(*)
      integer(c_int64_t), intent(in) :: CIDS(*)
      integer(c_int64_t), intent(in) :: NCENT
    end subroutine CVB_BOBYQAR
  end interface
end module cvb
