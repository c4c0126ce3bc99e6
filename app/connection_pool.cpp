/*
 * Implements httplib's task queue as a pool that grows on demand. Tasks wait in one deque under
 * one mutex. Workers count themselves idle while waiting, run each task outside the lock, and
 * leave once stopping finds the queue empty.
 */
#include "app/connection_pool.h"

ConnectionPool::ConnectionPool(std::size_t maxThreads) : maxThreads_(maxThreads) {}

ConnectionPool::~ConnectionPool() {
    shutdown();
}

void ConnectionPool::enqueue(std::function<void()> task) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (stopping_) return;
    tasks_.push_back(std::move(task));
    // Example: with one idle thread and two queued tasks, another thread starts if the bound
    // allows; otherwise a sleeping worker is woken.
    if (idle_ < tasks_.size() && threads_.size() < maxThreads_)
        threads_.emplace_back([this] { work(); });
    else
        wake_.notify_one();
}

void ConnectionPool::shutdown() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
}

void ConnectionPool::work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            --idle_;
            if (tasks_.empty()) return;  // stopping, nothing left to do
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}
