// Long work: what may run beside what, and the status a page polls until the work is done.
#include "app/long_work.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <string>

#include "db/gbk.h"

namespace {

// Works that run until released, each under the kind of a bean call.
class LongWorkTest : public ::testing::Test {
  protected:
    // Releases every gate still held before the members go. Otherwise a run blocked in
    // released.wait() would never finish while works_ is being destroyed.
    ~LongWorkTest() override {
        for (auto& [id, gate] : gates_) gate.set_value();
    }
    // Starts work of the call's kind; the number of the run, 0 when refused.
    long startHeld(const char* bean, const char* method, std::string& refusal) {
        // Gate numbers start at 1000 and follow the count of gates held. The first startHeld uses
        // 1000 and the next 1001, even when start refuses the run. release() takes this gate
        // number, not the run id that start returns.
        const long next = static_cast<long>(gates_.size()) + 1000;
        std::shared_future<void> released = gates_[next].get_future().share();
        return works_.start(
            *longWorkKind(bean, method),
            [released](WorkProgress& progress) {
                // Progress is reported before the wait, so a held run shows 3 of 10 for as long as
                // its gate stays closed.
                progress.count(3, 10);
                released.wait();
                LongWorks::Outcome outcome;
                outcome.result = true;
                outcome.writes.push_back({{"id", "main"}, {"html", "done"}});
                return outcome;
            },
            refusal);
    }
    void release(long gateNumber) {
        gates_[gateNumber].set_value();
        gates_.erase(gateNumber);
    }
    // Polls status, yielding between polls, until the state is anything other than "running", then
    // returns that status.
    nlohmann::json waitDone(long id) {
        for (;;) {
            nlohmann::json status = works_.status(id);
            if (status["state"] != "running") return status;
            std::this_thread::yield();
        }
    }

    LongWorks works_;
    std::map<long, std::promise<void>> gates_;
};

TEST(LongWorkKinds, LongRoutesHaveKindsAndOnlyRestoreRunsAlone) {
    struct Case {
        const char* bean;
        const char* method;
        const char* kind;  // nullptr: an ordinary call
        bool exclusive;
    };
    const Case cases[] = {
        {"QzFk", "kn", "kn", false},
        {"QzFk", "insertPL", "import", false},
        {"SQLTools", "backup", "backup", false},
        {"SQLTools", "Restore", "restore", true},
        {"ReportQZ", "rpA", "statement", false},
        {"SQLTools", "openExcel", "export", false},
        {"QzFk", "add", nullptr, false},
        {"QzFk", "select", nullptr, false},
        {"LB", "option2", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bean) + "." + c.method);
        // nullptr marks an ordinary call, which has no kind.
        const LongWorkKind* kind = longWorkKind(c.bean, c.method);
        if (c.kind == nullptr) {
            EXPECT_EQ(kind, nullptr);
            continue;
        }
        ASSERT_NE(kind, nullptr);
        EXPECT_STREQ(kind->name, c.kind);
        EXPECT_EQ(kind->exclusive, c.exclusive);
    }
}

TEST_F(LongWorkTest, TheSameWorkIsRefusedWhileItRunsOtherWorkRunsBeside) {
    std::string refusal;
    const long carry = startHeld("QzFk", "kn", refusal);
    ASSERT_NE(carry, 0);
    EXPECT_EQ(startHeld("QzFk", "kn", refusal), 0);
    EXPECT_EQ(refusal, "跨年余额转入正在进行，请等它完成后再试。");
    // The refusal for a kind already running matches the text that start just returned for it.
    EXPECT_EQ(works_.refusalFor(longWorkKind("QzFk", "kn")), refusal);
    // Ordinary calls and other work go on.
    EXPECT_EQ(works_.refusalFor(nullptr), "");
    EXPECT_NE(startHeld("SQLTools", "backup", refusal), 0);
    // A restore waits for every other work.
    EXPECT_EQ(startHeld("SQLTools", "Restore", refusal), 0);
    EXPECT_EQ(refusal, "跨年余额转入正在进行，数据恢复要等它完成后才能进行。");
}

TEST_F(LongWorkTest, ARestoreRunsAloneAndRefusesEveryCall) {
    std::string refusal;
    ASSERT_NE(startHeld("SQLTools", "Restore", refusal), 0);
    const std::string alone = "数据恢复正在进行，其间不能做其他操作，请稍候再试。";
    EXPECT_EQ(works_.refusalFor(nullptr), alone);
    EXPECT_EQ(startHeld("QzFk", "kn", refusal), 0);
    EXPECT_EQ(refusal, alone);
    EXPECT_TRUE(works_.running());
}

TEST_F(LongWorkTest, StatusShowsProgressThenTheOutcomeOnce) {
    std::string refusal;
    const long id = startHeld("QzFk", "insertPL", refusal);
    // Spins until the run has reported 3 done, since its thread may not have started when start
    // returns.
    for (nlohmann::json status = works_.status(id); status["done"] != 3;)
        status = works_.status(id);  // the run has not reported yet
    nlohmann::json running = works_.status(id);
    EXPECT_EQ(running["state"], "running");
    EXPECT_EQ(running["total"], 10);
    EXPECT_EQ(running["title"], gbkToUtf8("数据导入"));

    release(1000);
    nlohmann::json done = waitDone(id);
    EXPECT_EQ(done["state"], "done");
    EXPECT_EQ(done["result"], true);
    EXPECT_EQ(done["writes"], nlohmann::json::parse(R"([{"id":"main","html":"done"}])"));
    // The finished status is handed out once. After waitDone has read it, the same id reports
    // "unknown".
    EXPECT_EQ(works_.status(id)["state"], "unknown");
    EXPECT_FALSE(works_.running());
    EXPECT_NE(startHeld("QzFk", "insertPL", refusal), 0);  // and it may run again
}

}  // namespace
