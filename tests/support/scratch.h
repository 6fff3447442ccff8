// A folder of the test process's own for the files a test writes: made
// under the system's temporary folder (TEST_TMPDIR, TMPDIR) with a unique
// name on first use and removed with everything in it when the process
// exits, so that runs of several users or of one user at once never meet
// and a run leaves nothing behind.
#ifndef CVB_TESTS_SUPPORT_SCRATCH_H
#define CVB_TESTS_SUPPORT_SCRATCH_H

#include <string>

namespace cvbtest {

// The folder, without a trailing slash. A death-test child re-runs the
// test in a new process; it is given its parent's folder, so that what
// it writes is where the parent reads.
const std::string& scratch_dir();

// scratch_dir() + "/" + name.
std::string scratch(const std::string& name);

}  // namespace cvbtest

#endif  // CVB_TESTS_SUPPORT_SCRATCH_H
