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

    ! -- Broyden --
    ! Broyden solver of blocks with several variables (34 positions).
    subroutine CVB_BRYNEW(X, XOLD, N, F, FOLD, NSPEC, TOL, IGO, ISTAT, INFO, P11, IC, RWORK, &
        P14, IWORK, P16, RSCR, P18, ISCR, P20, RPARAM, P22, IPARAM, P24, XMIN, &
        XMAX, P27, P28, P29, P30, P31, P32, P33, P34) &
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
      integer(c_int64_t), intent(inout) :: P11(*)
      integer(c_int64_t), intent(in) :: IC
      real(c_double), intent(inout) :: RWORK(*)
      integer(c_int64_t), intent(inout) :: P14(*)
      integer(c_int64_t), intent(inout) :: IWORK(*)
      integer(c_int64_t), intent(inout) :: P16(*)
      real(c_double), intent(inout) :: RSCR(*)
      integer(c_int64_t), intent(inout) :: P18(*)
      integer(c_int64_t), intent(inout) :: ISCR(*)
      integer(c_int64_t), intent(inout) :: P20(*)
      real(c_double), intent(in) :: RPARAM(*)
      integer(c_int64_t), intent(inout) :: P22(*)
      integer(c_int64_t), intent(in) :: IPARAM(*)
      integer(c_int64_t), intent(inout) :: P24(*)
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
    subroutine CVB_BRYSPC(X, XOLD, N, F, FOLD, NSPEC, TOL, IGO, ISTAT, INFO, P11, IC, RWORK, &
        P14, IWORK, P16, RSCR, P18, ISCR, P20, RPARAM, P22, IPARAM, P24, XMIN, &
        XMAX) &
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
      integer(c_int64_t), intent(inout) :: P11(*)
      integer(c_int64_t), intent(in) :: IC
      real(c_double), intent(inout) :: RWORK(*)
      integer(c_int64_t), intent(inout) :: P14(*)
      integer(c_int64_t), intent(inout) :: IWORK(*)
      integer(c_int64_t), intent(inout) :: P16(*)
      real(c_double), intent(inout) :: RSCR(*)
      integer(c_int64_t), intent(inout) :: P18(*)
      integer(c_int64_t), intent(inout) :: ISCR(*)
      integer(c_int64_t), intent(inout) :: P20(*)
      real(c_double), intent(in) :: RPARAM(*)
      integer(c_int64_t), intent(inout) :: P22(*)
      integer(c_int64_t), intent(in) :: IPARAM(*)
      integer(c_int64_t), intent(inout) :: P24(*)
      real(c_double), intent(inout) :: XMIN(*)
      real(c_double), intent(inout) :: XMAX(*)
    end subroutine CVB_BRYSPC

    ! -- multivariable --

    ! -- Complex method --

    ! -- BOBYQA --

    ! -- convergence block report --

    ! -- optimization report --
  end interface
end module cvb
