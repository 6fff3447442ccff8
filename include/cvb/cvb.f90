! Fortran interfaces of the exported routines of cvb (ISO_C_BINDING).
! Integers are integer(c_int64_t), reals real(c_double), all by reference.
module cvb
  use, intrinsic :: iso_c_binding, only: c_int64_t, c_double
  implicit none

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

    ! -- single design spec --
    ! One design spec by the secant method (IPARAM(4) = 2: bracketing).
    subroutine CVB_SECANI(X, XOLD, N, F, FOLD, NSPEC, TOL, IGO, ISTAT, INFO, POS11, IC, &
        RWORK, POS14, IWORK, NIWORK, RSCR, POS18, ISCR, POS20, RPARAM, POS22, IPARAM, &
        POS24, XMIN, XMAX) bind(C, name="CVB_SECANI")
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
      type(*), intent(in) :: POS11(*)  ! not read
      integer(c_int64_t), intent(in) :: IC
      real(c_double), intent(inout) :: RWORK(*)
      type(*), intent(in) :: POS14(*)  ! not read
      integer(c_int64_t), intent(inout) :: IWORK(*)
      integer(c_int64_t), intent(in) :: NIWORK
      real(c_double), intent(inout) :: RSCR(*)
      type(*), intent(in) :: POS18(*)  ! not read
      integer(c_int64_t), intent(inout) :: ISCR(*)
      type(*), intent(in) :: POS20(*)  ! not read
      real(c_double), intent(in) :: RPARAM(*)
      type(*), intent(in) :: POS22(*)  ! not read
      integer(c_int64_t), intent(in) :: IPARAM(*)
      type(*), intent(in) :: POS24(*)  ! not read
      real(c_double), intent(inout) :: XMIN(*)
      real(c_double), intent(inout) :: XMAX(*)
    end subroutine CVB_SECANI

    ! One design spec by interval halving.
    subroutine CVB_INHALF(X, XOLD, N, F, FOLD, NSPEC, TOL, IGO, ISTAT, INFO, POS11, IC, &
        RWORK, POS14, IWORK, NIWORK, RSCR, POS18, ISCR, POS20, RPARAM, POS22, IPARAM, &
        POS24, XMIN, XMAX) bind(C, name="CVB_INHALF")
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
      type(*), intent(in) :: POS11(*)  ! not read
      integer(c_int64_t), intent(in) :: IC
      real(c_double), intent(inout) :: RWORK(*)
      type(*), intent(in) :: POS14(*)  ! not read
      integer(c_int64_t), intent(inout) :: IWORK(*)
      integer(c_int64_t), intent(in) :: NIWORK
      real(c_double), intent(inout) :: RSCR(*)
      type(*), intent(in) :: POS18(*)  ! not read
      integer(c_int64_t), intent(inout) :: ISCR(*)
      type(*), intent(in) :: POS20(*)  ! not read
      real(c_double), intent(in) :: RPARAM(*)
      type(*), intent(in) :: POS22(*)  ! not read
      integer(c_int64_t), intent(in) :: IPARAM(*)
      type(*), intent(in) :: POS24(*)  ! not read
      real(c_double), intent(inout) :: XMIN(*)
      real(c_double), intent(inout) :: XMAX(*)
    end subroutine CVB_INHALF

    ! -- Broyden --

    ! -- multivariable --

    ! -- Complex method --

    ! -- BOBYQA --

    ! -- convergence block report --

    ! -- optimization report --
  end interface
end module cvb
