! Converging your own equations with cvb from Fortran: the C loop of
! cvb/loop.h through ISO_C_BINDING. Your equations are a bind(c) function
! handed over with c_funloc; bounds, tolerances and history buffers are
! c_loc of target arrays (see examples/fortran/converge.f90).
!
!   integer(c_int) function fun(n, x, f, user) bind(c)
!     integer(c_int64_t), value :: n
!     real(c_double), intent(in) :: x(n)
!     real(c_double), intent(out) :: f(n)
!     type(c_ptr), value :: user
!     f(1) = x(1)**2 + x(2)**2 - 2;  f(2) = x(1) - x(2)
!     fun = 0                              ! not 0: stop the run
!   end function
!
!   call cvb_options_init(opt)
!   opt%method = CVB_METHOD_MULTIVAR
!   opt%xmin = c_loc(lo);  opt%xmax = c_loc(hi)
!   status = cvb_converge(c_funloc(fun), c_null_ptr, 2_c_int64_t, x, opt, res)
!   if (status /= CVB_CONVERGED) print *, cvb_message(res)
!
! Optimizing: cvb_optimize over a bind(c) model that sets the objective and
! the constraint values (and tear errors), with cvb_opt_options and
! cvb_opt_result (see examples/fortran/optimize.f90).
module cvb_loop
  use, intrinsic :: iso_c_binding
  implicit none

  ! The equation methods (cvb/loop.h).
  integer(c_int64_t), parameter :: CVB_METHOD_DIRECT = 0, CVB_METHOD_WEGSTEIN = 1, CVB_METHOD_BROYDEN = 2, &
                                   CVB_METHOD_NEWTON = 3, CVB_METHOD_SECANT = 4, CVB_METHOD_BRACKET = 5, &
                                   CVB_METHOD_HALVING = 6, CVB_METHOD_BROYDEN_SPECS = 7, CVB_METHOD_MULTIVAR = 8, &
                                   CVB_METHOD_COUNT = 9
  ! How a run ended.
  integer(c_int), parameter :: CVB_CONVERGED = 0, CVB_PASS_LIMIT = 1, CVB_METHOD_STOPPED = 2, &
                               CVB_CALLBACK_STOPPED = 3, CVB_BAD_ARGUMENT = -1
  ! The optimization methods (cvb/loop.h).
  integer(c_int64_t), parameter :: CVB_OPT_SQP = 0, CVB_OPT_SQP_DGOPT = 1, CVB_OPT_SLP = 2, CVB_OPT_COMPLEX = 3, &
                                   CVB_OPT_BOBYQA = 4, CVB_OPT_METHOD_COUNT = 5
  integer(c_int64_t), parameter :: CVB_NSPEC_BY_METHOD = -1
  real(c_double), parameter :: CVB_NO_BOUND = 1.0e35_c_double

  ! Field for field the C structs: fill with cvb_options_init.
  type, bind(c) :: cvb_options
    integer(c_int64_t) :: method
    integer(c_int64_t) :: nspec
    type(c_ptr) :: xmin, xmax, tol     ! c_loc of n values, or c_null_ptr
    real(c_double) :: tol_all
    integer(c_int64_t) :: max_passes
    integer(c_int64_t) :: diag_level
    integer(c_int64_t) :: wait
    integer(c_int64_t) :: accel_every
    real(c_double) :: qmin, qmax
    real(c_double) :: max_step
    real(c_double) :: first_step
    type(c_funptr) :: progress         ! c_funloc of a cvb_progress function, or c_null_funptr
    type(c_ptr) :: progress_user
    integer(c_int64_t) :: history_size
    type(c_ptr) :: history_x, history_f, history_err
    type(c_funptr) :: batch            ! c_funloc of a cvb_equations_batch function, or c_null_funptr
    type(c_ptr) :: batch_user
    integer(c_int64_t) :: workers      ! without batch: calls of fun at once (0 or 1: one)
    integer(c_int64_t) :: reserved(5)
  end type cvb_options

  ! The result names of every binding: stop, converged, message, istat,
  ! istat_text, passes, iterations.
  type, bind(c) :: cvb_result
    integer(c_int64_t) :: stop                ! how the run ended: CVB_CONVERGED, ...
    integer(c_int64_t) :: converged
    integer(c_int64_t) :: passes
    integer(c_int64_t) :: iterations          ! -1: the method counts none apart from the passes
    integer(c_int64_t) :: istat               ! the method's status code
    integer(c_int64_t) :: igo
    real(c_double) :: max_err_tol
    integer(c_int64_t) :: worst
    integer(c_int64_t) :: history_len
    character(kind=c_char) :: message(256)  ! NUL-terminated: cvb_message(res) gives it as a string
    type(c_ptr) :: istat_text               ! cvb_istat_text(res) gives it as a string
    integer(c_int64_t) :: x_pass              ! the pass of x: the last, or an earlier best when not converged
    integer(c_int64_t) :: unused_evaluations ! evaluated ahead, never asked for: beyond passes
    integer(c_int64_t) :: reserved(5)
  end type cvb_result

  ! Field for field the C structs of the optimization loop: fill with
  ! cvb_opt_options_init; the reserved words stay 0.
  type, bind(c) :: cvb_opt_options
    integer(c_int64_t) :: method
    integer(c_int64_t) :: ntear
    integer(c_int64_t) :: neq
    type(c_ptr) :: xmin, xmax          ! c_loc of n values: required
    type(c_ptr) :: tol                 ! c_loc of m values, or c_null_ptr
    real(c_double) :: tol_tear, tol_con
    integer(c_int64_t) :: maximize
    integer(c_int64_t) :: max_passes
    integer(c_int64_t) :: max_iterations
    real(c_double) :: objective_tol
    integer(c_int64_t) :: initial_tear_passes
    integer(c_int64_t) :: diag_level
    integer(c_int64_t) :: sqp_history
    real(c_double) :: penalty
    real(c_double) :: spread
    type(c_funptr) :: progress         ! c_funloc of a cvb_opt_progress function, or c_null_funptr
    type(c_ptr) :: progress_user
    type(c_ptr) :: f, multipliers      ! result buffers (m, m - ntear values), or c_null_ptr
    integer(c_int64_t) :: history_size
    type(c_ptr) :: history_x, history_obj, history_err, history_passes
    real(c_double) :: noise            ! SQP: relative error of the model's values (0: smooth)
    type(c_funptr) :: batch            ! c_funloc of a cvb_opt_model_batch function, or c_null_funptr
    type(c_ptr) :: batch_user
    integer(c_int64_t) :: workers
    integer(c_int64_t) :: reserved(4)
  end type cvb_opt_options

  type, bind(c) :: cvb_opt_result
    integer(c_int64_t) :: stop
    integer(c_int64_t) :: converged
    integer(c_int64_t) :: passes
    integer(c_int64_t) :: iterations
    integer(c_int64_t) :: istat
    integer(c_int64_t) :: igo
    real(c_double) :: objective
    real(c_double) :: max_err_tol
    integer(c_int64_t) :: has_multipliers
    integer(c_int64_t) :: history_len
    character(kind=c_char) :: message(256)  ! NUL-terminated: cvb_message(res) gives it as a string
    type(c_ptr) :: istat_text               ! cvb_istat_text(res) gives it as a string
    integer(c_int64_t) :: unused_evaluations
    integer(c_int64_t) :: reserved(6)
  end type cvb_opt_result

  abstract interface
    ! F at X; return 0 to go on, anything else to stop the run.
    function cvb_equations(n, x, f, user) bind(c) result(rc)
      import :: c_int, c_int64_t, c_double, c_ptr
      integer(c_int64_t), value :: n
      real(c_double), intent(in) :: x(n)
      real(c_double), intent(out) :: f(n)
      type(c_ptr), value :: user
      integer(c_int) :: rc
    end function cvb_equations
    ! After each pass; return 0 to go on, anything else to stop the run.
    function cvb_progress(pass, n, x, f, max_err_tol, user) bind(c) result(rc)
      import :: c_int, c_int64_t, c_double, c_ptr
      integer(c_int64_t), value :: pass, n
      real(c_double), intent(in) :: x(n), f(n)
      real(c_double), value :: max_err_tol
      type(c_ptr), value :: user
      integer(c_int) :: rc
    end function cvb_progress
    ! F at k points at once: point p is x(:, p), its values f(:, p); in
    ! any order. Return 0 to go on, anything else to stop the run.
    function cvb_equations_batch(k, n, x, f, user) bind(c) result(rc)
      import :: c_int, c_int64_t, c_double, c_ptr
      integer(c_int64_t), value :: k, n
      real(c_double), intent(in) :: x(n, k)
      real(c_double), intent(out) :: f(n, k)
      type(c_ptr), value :: user
      integer(c_int) :: rc
    end function cvb_equations_batch
    ! The model at X (tears, then decisions): the objective, and f (tear
    ! errors, equalities, inequalities >= 0); return 0 to go on.
    function cvb_opt_model(n, x, m, f, objective, user) bind(c) result(rc)
      import :: c_int, c_int64_t, c_double, c_ptr
      integer(c_int64_t), value :: n
      real(c_double), intent(in) :: x(n)
      integer(c_int64_t), value :: m
      real(c_double), intent(out) :: f(m)
      real(c_double), intent(out) :: objective
      type(c_ptr), value :: user
      integer(c_int) :: rc
    end function cvb_opt_model
    ! The model at k points at once: x(:, p), f(:, p), objective(p).
    function cvb_opt_model_batch(k, n, x, m, f, objective, user) bind(c) result(rc)
      import :: c_int, c_int64_t, c_double, c_ptr
      integer(c_int64_t), value :: k, n
      real(c_double), intent(in) :: x(n, k)
      integer(c_int64_t), value :: m
      real(c_double), intent(out) :: f(m, k)
      real(c_double), intent(out) :: objective(k)
      type(c_ptr), value :: user
      integer(c_int) :: rc
    end function cvb_opt_model_batch
    ! After each iteration of the method; return 0 to go on.
    function cvb_opt_progress(iteration, passes, n, x, objective, max_err_tol, user) bind(c) result(rc)
      import :: c_int, c_int64_t, c_double, c_ptr
      integer(c_int64_t), value :: iteration, passes, n
      real(c_double), intent(in) :: x(n)
      real(c_double), value :: objective, max_err_tol
      type(c_ptr), value :: user
      integer(c_int) :: rc
    end function cvb_opt_progress
  end interface

  interface
    subroutine cvb_options_init(opt) bind(c, name="cvb_options_init")
      import :: cvb_options
      type(cvb_options), intent(out) :: opt
    end subroutine cvb_options_init
    function cvb_converge(fun, user, n, x, opt, res) bind(c, name="cvb_converge") result(status)
      import :: c_funptr, c_ptr, c_int64_t, c_double, c_int, cvb_options, cvb_result
      type(c_funptr), value :: fun
      type(c_ptr), value :: user
      integer(c_int64_t), value :: n
      real(c_double), intent(inout) :: x(*)
      type(cvb_options), intent(in) :: opt
      type(cvb_result), intent(out) :: res
      integer(c_int) :: status
    end function cvb_converge
    function cvb_status_text_c(method, istat) bind(c, name="cvb_status_text") result(text)
      import :: c_int64_t, c_ptr
      integer(c_int64_t), value :: method, istat
      type(c_ptr) :: text
    end function cvb_status_text_c
    function cvb_method_name_c(method) bind(c, name="cvb_method_name") result(text)
      import :: c_int64_t, c_ptr
      integer(c_int64_t), value :: method
      type(c_ptr) :: text
    end function cvb_method_name_c
    subroutine cvb_opt_options_init(opt) bind(c, name="cvb_opt_options_init")
      import :: cvb_opt_options
      type(cvb_opt_options), intent(out) :: opt
    end subroutine cvb_opt_options_init
    function cvb_optimize(fun, user, n, x, m, opt, res) bind(c, name="cvb_optimize") result(status)
      import :: c_funptr, c_ptr, c_int64_t, c_double, c_int, cvb_opt_options, cvb_opt_result
      type(c_funptr), value :: fun
      type(c_ptr), value :: user
      integer(c_int64_t), value :: n
      real(c_double), intent(inout) :: x(*)
      integer(c_int64_t), value :: m
      type(cvb_opt_options), intent(in) :: opt
      type(cvb_opt_result), intent(out) :: res
      integer(c_int) :: status
    end function cvb_optimize
    function cvb_opt_status_text_c(method, istat) bind(c, name="cvb_opt_status_text") result(text)
      import :: c_int64_t, c_ptr
      integer(c_int64_t), value :: method, istat
      type(c_ptr) :: text
    end function cvb_opt_status_text_c
    function cvb_opt_method_name_c(method) bind(c, name="cvb_opt_method_name") result(text)
      import :: c_int64_t, c_ptr
      integer(c_int64_t), value :: method
      type(c_ptr) :: text
    end function cvb_opt_method_name_c
  end interface

  ! Why a run ended, for either loop's result.
  interface cvb_message
    module procedure cvb_message_converge, cvb_message_optimize
  end interface cvb_message

  ! What the result's istat means, for either loop's result; empty when nothing.
  interface cvb_istat_text
    module procedure cvb_istat_text_converge, cvb_istat_text_optimize
  end interface cvb_istat_text

contains

  ! Why the run ended, or what is wrong with its arguments.
  function cvb_message_converge(res) result(text)
    type(cvb_result), intent(in) :: res
    character(len=:), allocatable :: text
    text = chars_text(res%message)
  end function cvb_message_converge

  function cvb_message_optimize(res) result(text)
    type(cvb_opt_result), intent(in) :: res
    character(len=:), allocatable :: text
    text = chars_text(res%message)
  end function cvb_message_optimize

  function cvb_istat_text_converge(res) result(text)
    type(cvb_result), intent(in) :: res
    character(len=:), allocatable :: text
    text = c_text(res%istat_text)
  end function cvb_istat_text_converge

  function cvb_istat_text_optimize(res) result(text)
    type(cvb_opt_result), intent(in) :: res
    character(len=:), allocatable :: text
    text = c_text(res%istat_text)
  end function cvb_istat_text_optimize

  function chars_text(chars) result(text)
    character(kind=c_char), intent(in) :: chars(:)
    character(len=:), allocatable :: text
    integer :: k, length
    length = 0
    do k = 1, size(chars)
      if (chars(k) == c_null_char) exit
      length = k
    end do
    allocate (character(len=length) :: text)
    do k = 1, length
      text(k:k) = chars(k)
    end do
  end function chars_text

  ! What ISTAT means for the optimization method's kernel; empty when it has no meaning.
  function cvb_opt_status_text(method, istat) result(text)
    integer(c_int64_t), intent(in) :: method, istat
    character(len=:), allocatable :: text
    text = c_text(cvb_opt_status_text_c(method, istat))
  end function cvb_opt_status_text

  ! The optimization method's name; empty when the method is unknown.
  function cvb_opt_method_name(method) result(text)
    integer(c_int64_t), intent(in) :: method
    character(len=:), allocatable :: text
    text = c_text(cvb_opt_method_name_c(method))
  end function cvb_opt_method_name

  ! What ISTAT means for the method's kernel; empty when it has no meaning.
  function cvb_status_text(method, istat) result(text)
    integer(c_int64_t), intent(in) :: method, istat
    character(len=:), allocatable :: text
    text = c_text(cvb_status_text_c(method, istat))
  end function cvb_status_text

  ! The method's name; empty when the method is unknown.
  function cvb_method_name(method) result(text)
    integer(c_int64_t), intent(in) :: method
    character(len=:), allocatable :: text
    text = c_text(cvb_method_name_c(method))
  end function cvb_method_name

  function c_text(p) result(text)
    type(c_ptr), intent(in) :: p
    character(len=:), allocatable :: text
    character(kind=c_char), pointer :: chars(:)
    integer :: k, length
    if (.not. c_associated(p)) then
      text = ""
      return
    end if
    ! The library's texts are one line, well under this bound.
    call c_f_pointer(p, chars, [512])
    length = 0
    do k = 1, 512
      if (chars(k) == c_null_char) exit
      length = k
    end do
    allocate (character(len=length) :: text)
    do k = 1, length
      text(k:k) = chars(k)
    end do
  end function c_text

end module cvb_loop
