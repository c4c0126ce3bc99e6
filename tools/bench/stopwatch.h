#pragma once
// Median wall-clock time of repeated runs.
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

inline double secondsOf(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs `prepare` (untimed) then `work` (timed) `runs` times; the median in seconds.
inline double medianSeconds(int runs, const std::function<void()>& work,
                            const std::function<void()>& prepare = {}) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (prepare) prepare();
        times.push_back(secondsOf(work));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
