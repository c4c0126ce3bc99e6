#pragma once
// Long work started from a page (carry-forward, import, backup, restore, statement, export):
// it runs on a thread of its own while the page polls its progress, so the window stays
// responsive. One run of each kind at a time; a restore runs alone.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

struct LongWorkKind {
    const char* name;   // work of the same name never runs twice at once
    const char* title;  // what the page shows (GBK)
    const char* phase;  // what is being done while it runs (GBK)
    bool exclusive;     // runs alone: no other long work, no bean call while it runs
};

// The kind of long work that the bean call starts; nullptr for every other call.
const LongWorkKind* longWorkKind(const std::string& bean, const std::string& method);

// What a running work tells the page: its phase and, where known, how far it is.
class WorkProgress {
  public:
    explicit WorkProgress(std::string phaseGbk) : phase_(std::move(phaseGbk)) {}
    void phase(const std::string& textGbk);
    void count(long done, long total);
    // {"phase", "done", "total"} with the phase in UTF-8; total 0 when not known.
    nlohmann::json snapshot() const;

  private:
    mutable std::mutex mutex_;
    std::string phase_;
    long done_ = 0;
    long total_ = 0;
};

class LongWorks {
  public:
    struct Outcome {
        bool result = false;
        nlohmann::json writes = nlohmann::json::array();
    };
    using Run = std::function<Outcome(WorkProgress&)>;

    LongWorks() = default;
    ~LongWorks();  // waits for works still running
    LongWorks(const LongWorks&) = delete;
    LongWorks& operator=(const LongWorks&) = delete;

    // Starts `run` as work of `kind` and answers its number; 0 with `refusalGbk` set when the
    // same work, or work that cannot run beside it, is running.
    long start(const LongWorkKind& kind, Run run, std::string& refusalGbk);
    // {"state": "running", "title", "phase", "done", "total", "seconds"}, then once
    // {"state": "done", "result", "writes"}; {"state": "unknown"} for any other number.
    nlohmann::json status(long id);
    // The refusal (GBK) for a bean call of `kind` (nullptr: an ordinary call) made now;
    // empty when it may run.
    std::string refusalFor(const LongWorkKind* kind) const;
    bool running() const;

  private:
    struct Job {
        const LongWorkKind* kind = nullptr;
        std::shared_ptr<WorkProgress> progress;
        std::chrono::steady_clock::time_point started;
        bool finished = false;
        Outcome outcome;
        std::thread thread;
    };
    std::string refusalLocked(const LongWorkKind* kind) const;

    mutable std::mutex mutex_;
    std::map<long, Job> jobs_;
    long next_ = 1;
};
