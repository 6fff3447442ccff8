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

    ! -- multivariable --

    ! -- Complex method --

    ! -- BOBYQA --

    ! -- convergence block report --

    ! -- optimization report --
  end interface
end module cvb
