// Keys of new ledger lines: the sequence, its form, and its creation on attach.
#include "db/line_key.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

#include "db/sql_tools.h"
#include "tests/support/temp_program_folder.h"

namespace {

// Trace: `lineKeyOf(1234567)` pads the value to fifteen digits after "DM-n", which gives eight
// zeros and then 1234567. Only 1 through 999999999999999 have a key.
TEST(LineKey, FifteenDigitsAfterAMarkNoDigestKeyHas) {
    struct Case {
        long long value;
        const char* key;
    } cases[] = {
        {1, "DM-n000000000000001"},
        {1234567, "DM-n000000001234567"},
        {999999999999999LL, "DM-n999999999999999"},
    };
    for (const Case& c : cases) EXPECT_EQ(lineKeyOf(c.value), c.key);
    // 0 and -1 lie below the first key, and 10^15 would need sixteen digits. All three throw
    // instead of giving a short or overlong key.
    for (long long outside : {0LL, -1LL, 1000000000000000LL})
        EXPECT_THROW(lineKeyOf(outside), std::out_of_range) << outside;
    // Keys made from a digest are "DM-" and sixteen lower-case hexadecimal digits.
    const std::regex digestKey("DM-[0-9a-f]{16}");
    // "n" plus fifteen digits is also sixteen characters after "DM-". Only the non-hexadecimal "n"
    // keeps a sequence key from matching the digest form.
    EXPECT_FALSE(std::regex_match(lineKeyOf(1), digestKey));
}

// Each test gets a fresh folder and one open session. `sequenceCount` returns "1" or "0" as text,
// from the engine's list of sequences.
class LineKeySequence : public ::testing::Test {
  protected:
    TempProgramFolder folder_;
    // Members are built in declaration order, so `folder_` exists before `session_` opens on it,
    // and it outlives the session when the fixture is destroyed.
    std::unique_ptr<SQLTools> session_ = folder_.openSession();

    std::string sequenceCount() {
        return session_->queryValue(
            "select count(*) from rdb$generators where rdb$generator_name='GEN_QZ_DM'");
    }
};

// Both reservations run in one committed transaction and draw consecutively. 3 gives 1 to 3, then
// 1 gives 4. The SQL expression then draws 5, so it shares the sequence and the key form.
TEST_F(LineKeySequence, ReservedBlocksFollowEachOtherAndTheSqlDrawsTheSameForm) {
    TextList first, second;
    ASSERT_TRUE(session_->inTransaction([&](WriteSteps& steps) {
        first = reserveLineKeys(steps, 3);
        second = reserveLineKeys(steps, 1);
        return true;
    }));
    EXPECT_EQ(first, TextList({lineKeyOf(1), lineKeyOf(2), lineKeyOf(3)}));
    EXPECT_EQ(second, TextList({lineKeyOf(4)}));
    EXPECT_EQ(session_->queryValue("select " + nextLineKeySql() + " from rdb$database"),
              lineKeyOf(5));
}

TEST_F(LineKeySequence, AnOlderFileGetsTheSequenceWhenAttachedAndKeepsItsValue) {
    EXPECT_EQ(sequenceCount(), "1");  // the delivered database has it
    // Dropping the sequence makes the file look like one made before it existed. The detach and
    // attach below must create it again.
    ASSERT_TRUE(session_->executeSql("drop sequence GEN_QZ_DM"));
    EXPECT_EQ(sequenceCount(), "0");
    session_->detach();
    session_->attach();
    EXPECT_EQ(sequenceCount(), "1");
    ASSERT_TRUE(session_->inTransaction([](WriteSteps& steps) {
        reserveLineKeys(steps, 7);
        return true;
    }));
    // Attaching again neither fails nor starts the sequence anew.
    session_.reset();
    session_ = folder_.openSession();
    EXPECT_EQ(sequenceCount(), "1");
    // `gen_id` with step 0 reads the value without moving it. 7 shows that the reattach kept the
    // seven reserved keys.
    EXPECT_EQ(session_->queryValue("select gen_id(GEN_QZ_DM,0) from rdb$database"), "7");
}

}  // namespace
