! The parts of the reference host a Fortran host's own tests reach: the
! reset, the captured output channels and the global blocks, through
! bind(C) declarations of our own (the host library has no Fortran module).
module refhost_f
  use, intrinsic :: iso_c_binding, only: c_int, c_int64_t, c_double, c_ptr, c_size_t, &
                                         c_char, c_f_pointer, c_associated
  implicit none
  private
  public :: cvbhost_reset, output_has, output_line_with, rmiss, imiss, check
  public :: CH_MESSAGES, CH_TERMINAL, CH_TRACE

  integer(c_int), parameter :: CH_MESSAGES = 0, CH_TERMINAL = 1, CH_TRACE = 3

  real(c_double), bind(C, name="HDM_RGLOB") :: HDM_RGLOB(16)
  integer(c_int64_t), bind(C, name="HDM_IGLOB") :: HDM_IGLOB(64)

  interface
    subroutine cvbhost_reset() bind(C, name="cvbhost_reset")
    end subroutine cvbhost_reset

    function cvbhost_output(channel) bind(C, name="cvbhost_output") result(text)
      import :: c_int, c_ptr
      integer(c_int), value :: channel
      type(c_ptr) :: text
    end function cvbhost_output

    function c_strlen(s) bind(C, name="strlen") result(n)
      import :: c_ptr, c_size_t
      type(c_ptr), value :: s
      integer(c_size_t) :: n
    end function c_strlen
  end interface

  integer, save, public :: failures = 0

contains

  real(c_double) function rmiss()
    rmiss = HDM_RGLOB(1)
  end function rmiss

  integer(c_int64_t) function imiss()
    imiss = HDM_IGLOB(8)
  end function imiss

  ! Counts a failed check and says which.
  subroutine check(ok, what)
    logical, intent(in) :: ok
    character(*), intent(in) :: what
    if (.not. ok) then
      failures = failures + 1
      print '(a,a)', 'FAILED: ', what
    end if
  end subroutine check

  ! Everything written on a channel since the last reset.
  function channel_text(channel) result(text)
    integer(c_int), intent(in) :: channel
    character(:), allocatable :: text
    type(c_ptr) :: p
    character(kind=c_char), pointer :: chars(:)
    integer :: n, k
    p = cvbhost_output(channel)
    if (.not. c_associated(p)) then
      text = ''
      return
    end if
    n = int(c_strlen(p))
    call c_f_pointer(p, chars, [n])
    allocate (character(n) :: text)
    do k = 1, n
      text(k:k) = chars(k)
    end do
  end function channel_text

  logical function output_has(channel, piece)
    integer(c_int), intent(in) :: channel
    character(*), intent(in) :: piece
    output_has = index(channel_text(channel), piece) > 0
  end function output_has

  ! The first line of a channel that holds `piece` ('' when none).
  function output_line_with(channel, piece) result(line)
    integer(c_int), intent(in) :: channel
    character(*), intent(in) :: piece
    character(:), allocatable :: line, text
    integer :: at, first, last
    text = channel_text(channel)
    line = ''
    at = index(text, piece)
    if (at == 0) return
    first = index(text(1:at), achar(10), back=.true.) + 1
    last = index(text(at:), achar(10))
    if (last == 0) then
      last = len(text)
    else
      last = at + last - 2
    end if
    line = text(first:last)
  end function output_line_with

end module refhost_f
