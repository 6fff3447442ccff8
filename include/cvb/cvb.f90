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
    ! Names of a convergence block (report or progress lines).
    subroutine CVB_CBKNMS(BLOCK, KIND, MODE, NVAR, ENTRY, NSPEC, SPECRW, VTAB1, LVTAB1, A10,  &
        VTAB2, LVTAB2, A13, A14, A15, A16, SPCTAB, LSPCTB, A19, A20, TRITEM, A22, SPITEM,  &
        IUNIT) &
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
      integer(c_int64_t), intent(in) :: A10
      integer(c_int64_t), intent(in) :: VTAB2(*)
      integer(c_int64_t), intent(in) :: LVTAB2
      integer(c_int64_t), intent(in) :: A13
      integer(c_int64_t), intent(in) :: A14
      integer(c_int64_t), intent(in) :: A15
      integer(c_int64_t), intent(in) :: A16
      integer(c_int64_t), intent(in) :: SPCTAB(*)
      integer(c_int64_t), intent(in) :: LSPCTB
      integer(c_int64_t), intent(in) :: A19
      integer(c_int64_t), intent(in) :: A20
      integer(c_int64_t), intent(inout) :: TRITEM(*)
      integer(c_int64_t), intent(in) :: A22
      integer(c_int64_t), intent(inout) :: SPITEM(*)
      integer(c_int64_t), intent(in) :: IUNIT
    end subroutine CVB_CBKNMS

    ! Name items set into lines stored in the pool.
    subroutine CVB_CBKNMS2(ITEMS, NITEMS, P, A4, LOC, NLINES, G) &
        bind(C, name="CVB_CBKNMS2")
      import :: c_int64_t, c_double
      integer(c_int64_t), intent(in) :: ITEMS(*)
      integer(c_int64_t), intent(in) :: NITEMS
      integer(c_int64_t), intent(in) :: P
      integer(c_int64_t), intent(in) :: A4
      integer(c_int64_t), intent(in) :: LOC
      integer(c_int64_t), intent(out) :: NLINES
      integer(c_int64_t), intent(in) :: G
    end subroutine CVB_CBKNMS2

    ! Status, counts and final values of a convergence block.
    subroutine CVB_CBKHIS(NEWX, X, ERR, N, IUNIT, CODES, IDENT, IDENT2, NTOTAL, ISTAT, KIND,  &
        ENTRY, NVAR, VTAB1, LVTAB1, VTAB3, VTAB2, LVTAB2, VTAB6, NSPEC, FLAGS, HEADER, SCALE,  &
        IRES, TOL, NLAST, NNEWT, ITERM, BLOCK, SPCTAB, LSPCTB, A32) &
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
      integer(c_int64_t), intent(in) :: A32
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
  end interface
end module cvb
