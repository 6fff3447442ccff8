// A fixed set of threads for the points of a difference stage: run(n, job)
// calls job(0) .. job(n - 1), each once, on the pool's threads and the
// caller's, and returns when every call has returned.
#ifndef CVB_LOOP_THREAD_POOL_H
#define CVB_LOOP_THREAD_POOL_H

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace cvb::loop {

// While it lives, cvb::run_lock() on this thread is m: a run nested in the
// evaluation of a stage's point (an inner block) takes the stage's lock,
// since the run that holds the process-wide lock waits for the stage and
// touches no kernel meanwhile. The stage's points serialise their nested
// runs on m.
class StageLock {
 public:
  explicit StageLock(std::recursive_mutex& m);
  ~StageLock();
  StageLock(const StageLock&) = delete;
  StageLock& operator=(const StageLock&) = delete;

 private:
  std::recursive_mutex* previous_;
};

class ThreadPool {
 public:
  // `workers` calls at once: the caller and workers - 1 threads.
  explicit ThreadPool(int workers);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // The job must not throw (the caller catches inside it).
  void run(std::size_t n, const std::function<void(std::size_t)>& job);

 private:
  void work();
  // Takes and runs indices of the current batch until none is left; with
  // the lock held on entry and on return.
  void drain(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(std::size_t)>* job_ = nullptr;  // the batch under way, null between batches
  std::size_t next_ = 0, size_ = 0, running_ = 0;
  unsigned long batch_ = 0;  // counts batches, so a worker joins each once
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace cvb::loop

#endif  // CVB_LOOP_THREAD_POOL_H
