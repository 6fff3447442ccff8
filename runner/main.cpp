#include "cvb/refhost.h"
#include "runner/cli.h"

int main(int argc, char** argv) {
  // The runner makes no threaded BLAS calls: a threaded OpenBLAS's pool,
  // started when the program was loaded, would only wait busily.
  cvbhost_release_blas_threads();
  return cvbrun::main(argc, argv);
}
