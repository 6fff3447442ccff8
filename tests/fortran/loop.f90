! The C loop through the Fortran module cvb_loop: every method on a
! problem that fits it, the pass limit, a function that stops the run,
! the history buffers, the texts, and a bad argument; the same for the
! optimization loop. The structs are
! shared field for field with C, so a layout fault shows here as a wrong
! count or text.
module loop_problems
  use, intrinsic :: iso_c_binding
  implicit none
  integer :: calls = 0, stop_at = 0
contains
  integer(c_int) function tears(n, x, f, user) bind(c)  ! F = g(x) - x
    integer(c_int64_t), value :: n
    real(c_double), intent(in) :: x(n)
    real(c_double), intent(out) :: f(n)
    type(c_ptr), value :: user
    f(1) = 0.5d0 * x(2) + 1.0d0 - x(1)
    f(2) = 0.25d0 * x(1) + 0.5d0 - x(2)
    tears = count_call()
  end function tears
  integer(c_int) function one_spec(n, x, f, user) bind(c)
    integer(c_int64_t), value :: n
    real(c_double), intent(in) :: x(n)
    real(c_double), intent(out) :: f(n)
    type(c_ptr), value :: user
    f(1) = x(1)**2 - 2.0d0
    one_spec = count_call()
  end function one_spec
  integer(c_int) function specs(n, x, f, user) bind(c)
    integer(c_int64_t), value :: n
    real(c_double), intent(in) :: x(n)
    real(c_double), intent(out) :: f(n)
    type(c_ptr), value :: user
    f(1) = x(1)**2 + x(2)**2 - 2.0d0
    f(2) = x(1) - x(2)
    specs = count_call()
  end function specs
  ! HS35: one inequality, optimum 1/9 (every optimization method takes it).
  integer(c_int) function hs35(n, x, m, f, objective, user) bind(c)
    integer(c_int64_t), value :: n
    real(c_double), intent(in) :: x(n)
    integer(c_int64_t), value :: m
    real(c_double), intent(out) :: f(m)
    real(c_double), intent(out) :: objective
    type(c_ptr), value :: user
    f(1) = 3.0d0 - x(1) - x(2) - 2.0d0 * x(3)
    objective = 9.0d0 - 8.0d0 * x(1) - 6.0d0 * x(2) - 4.0d0 * x(3) + 2.0d0 * x(1)**2 + 2.0d0 * x(2)**2 + x(3)**2 &
                + 2.0d0 * x(1) * x(2) + 2.0d0 * x(1) * x(3)
    hs35 = count_call()
  end function hs35
  integer(c_int) function count_call()
    calls = calls + 1
    count_call = merge(1, 0, calls == stop_at)
  end function count_call
end module loop_problems

program loop_test
  use, intrinsic :: iso_c_binding
  use cvb_loop
  use loop_problems
  implicit none
  integer :: failures = 0
  integer(c_int64_t) :: m, n
  real(c_double), target :: lo(2), hi(2), hist_x(6), err(3)
  real(c_double) :: x(2), tol
  type(cvb_options) :: opt
  type(cvb_result) :: res
  integer(c_int) :: status
  type(c_funptr) :: fun
  type(cvb_opt_options) :: oopt
  type(cvb_opt_result) :: ores
  real(c_double), target :: olo(3) = 0.0d0, ohi(3) = 10.0d0, ofun(1), omult(1), ohist(2)
  real(c_double) :: ox(3)

  do m = 0, CVB_METHOD_COUNT - 1
    call cvb_options_init(opt)
    opt%method = m
    lo = -5.0d0
    hi = 5.0d0
    tol = 1.0d-9
    select case (m)
    case (CVB_METHOD_SECANT, CVB_METHOD_BRACKET, CVB_METHOD_HALVING)
      n = 1
      fun = c_funloc(one_spec)
      lo(1) = 0.0d0
      hi(1) = 2.0d0
      x = [1.0d0, 0.0d0]
    case (CVB_METHOD_BROYDEN_SPECS, CVB_METHOD_MULTIVAR)
      n = 2
      fun = c_funloc(specs)
      x = [0.5d0, 0.5d0]
      if (m == CVB_METHOD_BROYDEN_SPECS) tol = 1.0d-6
    case default
      n = 2
      fun = c_funloc(tears)
      x = [0.0d0, 0.0d0]
    end select
    opt%xmin = c_loc(lo)
    opt%xmax = c_loc(hi)
    opt%tol_all = tol
    calls = 0
    stop_at = 0
    status = cvb_converge(fun, c_null_ptr, n, x, opt, res)
    call check(status == CVB_CONVERGED .and. res%converged == 1 .and. res%passes == calls, &
               'converges: ' // cvb_method_name(m) // ': ' // cvb_message(res))
    ! The result names of every binding: stop, and istat with its text.
    call check(res%stop == CVB_CONVERGED .and. cvb_istat_text(res) == cvb_status_text(m, res%istat), &
               'result names: ' // cvb_method_name(m))
  end do

  ! The pass limit, with the last passes (3 to 5) in the history buffers.
  call cvb_options_init(opt)
  opt%method = CVB_METHOD_DIRECT
  opt%max_passes = 5
  opt%tol_all = 1.0d-15
  opt%history_size = 3
  opt%history_x = c_loc(hist_x)
  opt%history_err = c_loc(err)
  x = [0.0d0, 0.0d0]
  calls = 0
  status = cvb_converge(c_funloc(tears), c_null_ptr, 2_c_int64_t, x, opt, res)
  call check(status == CVB_PASS_LIMIT .and. res%passes == 5 .and. calls == 5, 'pass limit: ' // cvb_message(res))
  call check(cvb_message(res) == 'pass limit reached', 'pass limit message: ' // cvb_message(res))
  call check(res%history_len == 3 .and. all(hist_x(1:6) == [1.25d0, 0.75d0, 1.375d0, 0.8125d0, 1.40625d0, &
             0.84375d0]), 'history')

  ! A function that stops the run at its second call.
  call cvb_options_init(opt)
  x = [0.0d0, 0.0d0]
  calls = 0
  stop_at = 2
  status = cvb_converge(c_funloc(tears), c_null_ptr, 2_c_int64_t, x, opt, res)
  call check(status == CVB_CALLBACK_STOPPED .and. res%passes == 2 .and. calls == 2, 'stop: ' // cvb_message(res))

  ! A bad argument: nothing evaluated, the reason in the message.
  calls = 0
  status = cvb_converge(c_funloc(tears), c_null_ptr, 0_c_int64_t, x, opt, res)
  call check(status == CVB_BAD_ARGUMENT .and. calls == 0, 'bad n')
  call check(cvb_message(res) == 'cvb_converge: n must be at least 1 (got 0)', 'bad n: ' // cvb_message(res))

  call check(cvb_status_text(CVB_METHOD_MULTIVAR, 14_c_int64_t) == 'iteration limit of the solver reached', &
             'status text')
  call check(cvb_status_text(CVB_METHOD_COUNT, 0_c_int64_t) == '', 'status text of an unknown method')
  call check(cvb_method_name(CVB_METHOD_BROYDEN_SPECS) == 'broyden-specs', 'method name')
  call check(cvb_method_name(-1_c_int64_t) == '', 'unknown method name')

  ! The optimization loop: every method on HS35, with the values at the
  ! optimum and the SQP methods' multiplier.
  do m = 0, CVB_OPT_METHOD_COUNT - 1
    call cvb_opt_options_init(oopt)
    oopt%method = m
    oopt%xmin = c_loc(olo)
    oopt%xmax = c_loc(ohi)
    oopt%f = c_loc(ofun)
    oopt%multipliers = c_loc(omult)
    if (m == CVB_OPT_BOBYQA) then
      oopt%tol_con = 1.0d-4
      oopt%objective_tol = 1.0d-6
      oopt%max_passes = 5000
    end if
    ox = 0.5d0
    calls = 0
    stop_at = 0
    status = cvb_optimize(c_funloc(hs35), c_null_ptr, 3_c_int64_t, ox, 1_c_int64_t, oopt, ores)
    ! BOBYQA's penalty comes close; the loop claims its optimum only where a
    ! difference check confirms it, and says how close the point is otherwise.
    call check((status == CVB_CONVERGED .and. ores%converged == 1 .or. m == CVB_OPT_BOBYQA .and. &
                status == CVB_METHOD_STOPPED .and. index(cvb_message(ores), 'no optimum') > 0) .and. &
               ores%passes == calls, 'optimizes: ' // cvb_opt_method_name(m) // ': ' // cvb_message(ores))
    call check(abs(ores%objective - 1.0d0 / 9.0d0) < 1.0d-4, 'objective: ' // cvb_opt_method_name(m))
    call check(ofun(1) >= -oopt%tol_con, 'constraint at the optimum: ' // cvb_opt_method_name(m))
    call check((ores%has_multipliers == 1) .eqv. (m <= CVB_OPT_SLP), 'multipliers: ' // cvb_opt_method_name(m))
    call check(ores%stop == status .and. ores%iterations > 0 .and. &
               cvb_istat_text(ores) == cvb_opt_status_text(m, ores%istat) .and. len(cvb_istat_text(ores)) > 0, &
               'result names: ' // cvb_opt_method_name(m))
  end do

  ! The optimization's pass limit, its history, a model that stops, a bad argument.
  call cvb_opt_options_init(oopt)
  oopt%xmin = c_loc(olo)
  oopt%xmax = c_loc(ohi)
  oopt%max_passes = 5
  ox = 0.5d0
  calls = 0
  status = cvb_optimize(c_funloc(hs35), c_null_ptr, 3_c_int64_t, ox, 1_c_int64_t, oopt, ores)
  call check(status == CVB_PASS_LIMIT .and. ores%passes == 5 .and. calls == 5, 'opt pass limit: ' // cvb_message(ores))
  ! The start's objective is 2.25, and feasible: each iteration does better.
  oopt%max_passes = 2000
  oopt%history_size = 2
  oopt%history_obj = c_loc(ohist)
  ox = 0.5d0
  status = cvb_optimize(c_funloc(hs35), c_null_ptr, 3_c_int64_t, ox, 1_c_int64_t, oopt, ores)
  call check(ores%history_len == 2 .and. ohist(1) < 2.25d0 .and. ohist(2) < 2.25d0, 'opt history')
  oopt%max_passes = 2000
  ox = 0.5d0
  calls = 0
  stop_at = 3
  status = cvb_optimize(c_funloc(hs35), c_null_ptr, 3_c_int64_t, ox, 1_c_int64_t, oopt, ores)
  call check(status == CVB_CALLBACK_STOPPED .and. ores%passes == 3 .and. calls == 3, 'opt stop: ' // cvb_message(ores))
  call check(cvb_message(ores) == 'the evaluation asked to stop', 'opt stop message: ' // cvb_message(ores))
  calls = 0
  oopt%neq = 2
  status = cvb_optimize(c_funloc(hs35), c_null_ptr, 3_c_int64_t, ox, 1_c_int64_t, oopt, ores)
  call check(status == CVB_BAD_ARGUMENT .and. calls == 0, 'opt bad neq')
  call check(cvb_message(ores) == 'cvb_optimize: neq 2 is not between 0 and m - ntear = 1', &
             'opt bad neq: ' // cvb_message(ores))
  call check(cvb_opt_status_text(CVB_OPT_COMPLEX, 1_c_int64_t) == 'the complex converged', 'opt status text')
  call check(cvb_opt_status_text(CVB_OPT_METHOD_COUNT, 1_c_int64_t) == '', 'opt status text, unknown method')
  call check(cvb_opt_method_name(CVB_OPT_SQP_DGOPT) == 'sqp-dgopt', 'opt method name')

  if (failures > 0) error stop 1
  print '(a)', 'fortran loop: all checks passed'

contains

  subroutine check(ok, what)
    logical, intent(in) :: ok
    character(len=*), intent(in) :: what
    if (.not. ok) then
      failures = failures + 1
      print '(a, a)', 'FAILED: ', what
    end if
  end subroutine check

end program loop_test
