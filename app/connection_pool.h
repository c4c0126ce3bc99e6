#pragma once
// Threads of the page server: one per open connection, up to a bound, so that clients
// that are slow or idle never hold the threads that the window's own requests need.
#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class ConnectionPool : public httplib::TaskQueue {
  public:
    explicit ConnectionPool(std::size_t maxThreads);
    ~ConnectionPool() override;

    // Runs `task` on an idle thread, on a new one while fewer than the bound exist, else
    // as soon as a thread is free.
    void enqueue(std::function<void()> task) override;
    // Lets the threads finish what is queued and waits for them.
    void shutdown() override;

  private:
    void work();

    const std::size_t maxThreads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};
