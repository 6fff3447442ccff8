// The thread count of the host math's own BLAS and LAPACK calls. The
// matrices of a convergence block are small: a threaded BLAS would spend
// more on waking and parking its threads than it saves, on a machine the
// host program shares with other work. So each call runs with the count set
// for the library (1 unless the program says otherwise), and the count the
// program's own BLAS calls run with is given back afterwards.
#ifndef CVBHOST_MATH_BLAS_THREADS_H
#define CVBHOST_MATH_BLAS_THREADS_H

namespace cvbhost::blas {

// Holds the library's count for its lifetime; nests (an inner scope finds
// the count already set and leaves it). A no-op under a BLAS that has no
// thread count (the reference one) or when the program set the count
// itself through the environment.
class ThreadScope {
 public:
  ThreadScope();
  ~ThreadScope();
  ThreadScope(const ThreadScope&) = delete;
  ThreadScope& operator=(const ThreadScope&) = delete;

 private:
  int restore_ = 0;  // the count to give back; 0 when nothing was changed
};

}  // namespace cvbhost::blas

#endif  // CVBHOST_MATH_BLAS_THREADS_H
