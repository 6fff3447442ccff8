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
