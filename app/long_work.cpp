/*
 * Maps bean calls to kinds of long work through a fixed route table and runs each started job on
 * its own thread. LongWorks keeps jobs by number under one mutex. start checks the refusal rules
 * and launches the thread, and the thread stores its outcome and marks itself finished. Until
 * then, status reports progress; afterwards it answers the outcome once and removes the job.
 */
#include "app/long_work.h"

#include <iostream>

#include "db/gbk.h"

using nlohmann::json;

namespace {

// Only restore is exclusive; jobs are compared by name.
const LongWorkKind kKinds[] = {
    {"kn", "跨年余额转入", "正在汇总上一年的期末余额并写入新年份的期初数据", false},
    {"import", "数据导入", "正在读取、检查并写入导入的数据", false},
    {"backup", "数据备份", "正在备份数据库", false},
    {"restore", "数据恢复", "正在恢复数据库，完成后换用恢复的数据库", true},
    {"statement", "对账单", "正在汇总对账单的金额并写出报表", false},
    {"export", "导出", "正在导出查询结果", false},
};

struct Route {
    const char* bean;
    const char* method;
    const LongWorkKind* kind;
};

// insertPL and insertPL2 share one kind, so each is refused while the other runs.
const Route kRoutes[] = {
    {"QzFk", "kn", &kKinds[0]},
    {"QzFk", "insertPL", &kKinds[1]},
    {"QzFk", "insertPL2", &kKinds[1]},
    {"SQLTools", "backup", &kKinds[2]},
    {"SQLTools", "Restore", &kKinds[3]},
    {"ReportQZ", "rpA", &kKinds[4]},
    {"SQLTools", "openExcel", &kKinds[5]},
};

}  // namespace

const LongWorkKind* longWorkKind(const std::string& bean, const std::string& method) {
    for (const Route& route : kRoutes)
        if (bean == route.bean && method == route.method) return route.kind;
    return nullptr;
}

void WorkProgress::phase(const std::string& textGbk) {
    std::lock_guard<std::mutex> guard(mutex_);
    phase_ = textGbk;
    // Counts reset with each phase, so a new phase shows total 0 (unknown) until count is called.
    done_ = total_ = 0;
}

void WorkProgress::count(long done, long total) {
    std::lock_guard<std::mutex> guard(mutex_);
    done_ = done;
    total_ = total;
}

json WorkProgress::snapshot() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return {{"phase", gbkToUtf8(phase_)}, {"done", done_}, {"total", total_}};
}

LongWorks::~LongWorks() {
    // Jobs are taken out under the lock and joined outside it. Each thread's last step locks
    // mutex_, then finds its id gone and returns without storing an outcome.
    std::map<long, Job> jobs;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        jobs.swap(jobs_);
    }
    for (auto& [id, job] : jobs)
        if (job.thread.joinable()) job.thread.join();
}

std::string LongWorks::refusalLocked(const LongWorkKind* kind) const {
    for (const auto& [id, job] : jobs_) {
        // Finished jobs waiting for their last status poll refuse nothing.
        if (job.finished) continue;
        // The checks run in this order for each unfinished job: same name, then a running
        // exclusive job, then an exclusive request, which waits for any job. An ordinary call
        // (nullptr) is refused only by an exclusive job.
        const bool same = kind != nullptr && std::string(kind->name) == job.kind->name;
        if (same) return std::string(job.kind->title) + "正在进行，请等它完成后再试。";
        if (job.kind->exclusive)
            return std::string(job.kind->title) + "正在进行，其间不能做其他操作，请稍候再试。";
        if (kind != nullptr && kind->exclusive)
            return std::string(job.kind->title) + "正在进行，" + kind->title +
                   "要等它完成后才能进行。";
    }
    return std::string();
}

std::string LongWorks::refusalFor(const LongWorkKind* kind) const {
    std::lock_guard<std::mutex> guard(mutex_);
    return refusalLocked(kind);
}

bool LongWorks::running() const {
    std::lock_guard<std::mutex> guard(mutex_);
    for (const auto& [id, job] : jobs_)
        if (!job.finished) return true;
    return false;
}

long LongWorks::start(const LongWorkKind& kind, Run run, std::string& refusalGbk) {
    std::lock_guard<std::mutex> guard(mutex_);
    refusalGbk = refusalLocked(&kind);
    if (!refusalGbk.empty()) return 0;
    // Numbers start at 1, so 0 is left to mean refused.
    const long id = next_++;
    Job& job = jobs_[id];
    job.kind = &kind;
    job.progress = std::make_shared<WorkProgress>(kind.phase);
    job.started = std::chrono::steady_clock::now();
    // The thread keeps its own share of progress and reaches its job only by id under mutex_,
    // because the map entry can be erased meanwhile.
    job.thread = std::thread([this, id, run = std::move(run), progress = job.progress] {
        Outcome outcome;
        try {
            outcome = run(*progress);
        } catch (const std::exception& e) {
            std::cerr << "qz: long work failed: " << gbkToUtf8(e.what()) << "\n";
            // A throwing run ends as result false with no writes.
            outcome = Outcome();
        }
        std::lock_guard<std::mutex> done(mutex_);
        auto it = jobs_.find(id);
        if (it == jobs_.end()) return;
        it->second.outcome = std::move(outcome);
        it->second.finished = true;
    });
    return id;
}

json LongWorks::status(long id) {
    std::thread finished;
    json answer;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        auto it = jobs_.find(id);
        if (it == jobs_.end()) return {{"state", "unknown"}};
        Job& job = it->second;
        if (!job.finished) {
            answer = job.progress->snapshot();
            answer["state"] = "running";
            answer["title"] = gbkToUtf8(job.kind->title);
            answer["seconds"] =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - job.started)
                    .count();
            return answer;
        }
        answer = {{"state", "done"},
                  {"result", job.outcome.result},
                  {"writes", std::move(job.outcome.writes)}};
        // Done is answered once: the job is erased, so a later poll for this id answers unknown.
        finished = std::move(job.thread);
        jobs_.erase(it);
    }
    if (finished.joinable()) finished.join();  // it has ended: only its last lines remain
    return answer;
}
