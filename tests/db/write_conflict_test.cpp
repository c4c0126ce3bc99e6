// Two writers on one row: the second waits for the lock timeout at most and then ends as
// busy (not failed), or takes a guard as soon as the first has finished.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "db/sql_tools.h"
#include "db/year_guard.h"
#include "tests/support/temp_program_folder.h"

namespace {

const char kGuardUpdate[] = "update B_NDSD set CLAIMS=CLAIMS+1 where SLOT=14";

class WriteConflict : public ::testing::Test {
  protected:
    WriteConflict() : first(folder.openSession()), second(folder.openSession()) {
        first->setLockTimeout(1);
        second->setLockTimeout(1);
    }
    TempProgramFolder folder;
    std::unique_ptr<SQLTools> first, second;
};

// The second writer runs inside the first one's transaction, on the same thread: only the
// lock timeout ends its wait.
TEST_F(WriteConflict, AWriterInTheWayMakesTheOtherBusyNotFailed) {
    struct Case {
        const char* name;
        long long (WriteSteps::*run)(const std::string&);
    } cases[] = {{"plain update", &WriteSteps::execute},
                 {"guard that waits", &WriteSteps::executeWhenFree}};
    for (const Case& c : cases) {
        WriteOutcome inner = WriteOutcome::committed;
        const WriteOutcome outer = first->write([&](WriteSteps& steps) {
            steps.execute(kGuardUpdate);
            inner =
                second->write([&](WriteSteps& other) { return (other.*c.run)(kGuardUpdate) == 1; });
            return true;
        });
        EXPECT_EQ(outer, WriteOutcome::committed) << c.name;
        EXPECT_EQ(inner, WriteOutcome::busy) << c.name;
    }
    EXPECT_EQ(first->queryValue("select CLAIMS from B_NDSD where SLOT=14"), "2");
    // Refusals and faults keep their own outcomes.
    EXPECT_EQ(second->write([](WriteSteps&) { return false; }), WriteOutcome::refused);
    EXPECT_EQ(second->write([](WriteSteps& steps) { return steps.execute("update nothing") > 0; }),
              WriteOutcome::failed);
}

// A guard held a moment by another writer: taken once that writer has committed, where a
// plain update would have found it changed under it.
TEST_F(WriteConflict, AGuardIsTakenOnceTheWriterBeforeHasFinished) {
    struct Case {
        const char* name;
        long long (WriteSteps::*run)(const std::string&);
        WriteOutcome expected;
    } cases[] = {{"plain update", &WriteSteps::execute, WriteOutcome::busy},
                 {"guard that waits", &WriteSteps::executeWhenFree, WriteOutcome::committed}};
    for (const Case& c : cases) {
        std::atomic<bool> held{false};
        std::thread holder([&] {
            first->write([&](WriteSteps& steps) {
                steps.execute(kGuardUpdate);
                held = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                return true;
            });
        });
        while (!held) std::this_thread::yield();
        const WriteOutcome outcome =
            second->write([&](WriteSteps& steps) { return (steps.*c.run)(kGuardUpdate) == 1; });
        holder.join();
        EXPECT_EQ(outcome, c.expected) << c.name;
    }
}

// Queries hold nothing a writer needs, and a writer in the middle of its work keeps no query
// waiting: each sees what was committed.
TEST_F(WriteConflict, ReadersAndWritersNeverWaitForEachOther) {
    ASSERT_TRUE(first->executeSql("insert into B_CYFKB (DM) values ('DM-1')"));
    WriteOutcome during = WriteOutcome::failed;
    EXPECT_TRUE(first->forEachRow("select dm from B_CYFKB", [&](const TextList&) {
        during = second->write([](WriteSteps& steps) {
            return steps.execute("update B_CYFKB set lb9='x' where dm='DM-1'") == 1 &&
                   steps.executeWhenFree(kGuardUpdate) == 1;
        });
    }));
    EXPECT_EQ(during, WriteOutcome::committed);
    std::string seen;
    EXPECT_EQ(second->write([&](WriteSteps& steps) {
        steps.execute("update B_CYFKB set lb9='y' where dm='DM-1'");
        steps.execute(kGuardUpdate);
        seen = first->queryValue(
            "select lb9 || (select CLAIMS from B_NDSD where SLOT=14) from B_CYFKB");
        return true;
    }),
              WriteOutcome::committed);
    EXPECT_EQ(seen, "x1");
}

TEST(YearGuardSlot, NumbersTakeTheirValueOtherTextsADigestInRange) {
    EXPECT_EQ(yearGuardSlot("2014"), 2014 % kYearGuardSlots);
    EXPECT_NE(yearGuardSlot("2014"), yearGuardSlot("2015"));
    for (const char* year : {"", "二〇一四", "2014x", "99999999999999999999"}) {
        const int slot = yearGuardSlot(year);
        EXPECT_GE(slot, 0) << year;
        EXPECT_LT(slot, kYearGuardSlots) << year;
    }
}

}  // namespace
