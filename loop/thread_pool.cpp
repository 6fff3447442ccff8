/*
 * Threads claim a batch's indices one at a time under one mutex and release it while the job runs.
 */
#include "loop/thread_pool.h"

namespace cvb::loop {

ThreadPool::ThreadPool(int workers) {
  // Counts from 1 because the thread calling run drains too; with workers at 1, it does everything
  // itself.
  for (int k = 1; k < workers; ++k) threads_.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void ThreadPool::drain(std::unique_lock<std::mutex>& lock) {
  while (job_ != nullptr && next_ < size_) {
    const std::size_t i = next_++;
    ++running_;
    const std::function<void(std::size_t)>& job = *job_;
    lock.unlock();
    job(i);
    lock.lock();
    --running_;
  }
  if (running_ == 0) done_.notify_all();
}

void ThreadPool::work() {
  unsigned long seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Comparing batch numbers stops a worker from spinning on a batch it has drained while job_ is
    // still set.
    wake_.wait(lock, [&] { return stopping_ || (job_ != nullptr && batch_ != seen); });
    if (stopping_) return;
    seen = batch_;
    drain(lock);
  }
}

void ThreadPool::run(std::size_t n, const std::function<void(std::size_t)>& job) {
  std::unique_lock<std::mutex> lock(mutex_);
  job_ = &job;
  next_ = 0;
  size_ = n;
  ++batch_;
  wake_.notify_all();
  drain(lock);
  // Other threads may still be inside the caller's job after the last index is claimed, hence the
  // running_ test.
  done_.wait(lock, [&] { return next_ >= size_ && running_ == 0; });
  job_ = nullptr;
}

}  // namespace cvb::loop
