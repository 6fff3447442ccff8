// The host math's own BLAS calls run with the library's thread count and
// leave the program's count as it was (issue 34).
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cvb/host.h"
#include "cvb/refhost.h"
#include "host_fixture.h"

namespace cvbtest {
namespace {

// Inverts a diagonal matrix through HMT_MB01CD under two library thread counts and checks after
// each call that the BLAS's own count still reads what the program set. The count functions are
// looked up at run time, so the test skips on a BLAS that lacks them.
class BlasThreads : public HostTest {};

TEST_F(BlasThreads, LibraryCallsRunWithItsCountAndGiveTheProgramsBack) {
  using Get = int (*)();
  using Set = void (*)(int);
  const auto get = reinterpret_cast<Get>(dlsym(RTLD_DEFAULT, "openblas_get_num_threads"));
  const auto set = reinterpret_cast<Set>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"));
  if (get == nullptr || set == nullptr) GTEST_SKIP() << "the BLAS has no thread count";
  // Any of these variables may have chosen a count, so the default of 1 is checked only when they
  // are all absent.
  const bool program_set = std::getenv("OPENBLAS_NUM_THREADS") != nullptr ||
                           std::getenv("GOTO_NUM_THREADS") != nullptr || std::getenv("OMP_NUM_THREADS") != nullptr;
  // Differs from the library counts 1 and 2, so a count left behind would show.
  const int program = 3;
  set(program);
  const std::int64_t n = 40;
  std::vector<double> a(static_cast<std::size_t>(n * n)), rscr(static_cast<std::size_t>(n * n));
  std::vector<std::int64_t> iscr(static_cast<std::size_t>(n));
  for (std::int64_t j = 0; j < n; ++j) a[static_cast<std::size_t>(j * n + j)] = 2.0;
  const std::int64_t ld = n;
  if (!program_set && std::getenv("CVB_BLAS_THREADS") == nullptr) {
    EXPECT_EQ(cvbhost_blas_threads(), 1);
  }
  HMT_MB01CD(a.data(), &n, &ld, iscr.data(), rscr.data());
  EXPECT_EQ(a[0], 0.5);
  EXPECT_EQ(get(), program);  // the program's count, untouched
  cvbhost_set_blas_threads(2);
  EXPECT_EQ(cvbhost_blas_threads(), 2);
  HMT_MB01CD(a.data(), &n, &ld, iscr.data(), rscr.data());
  EXPECT_EQ(a[0], 2.0);
  EXPECT_EQ(get(), program);
  cvbhost_set_blas_threads(0);
}

}  // namespace
}  // namespace cvbtest
