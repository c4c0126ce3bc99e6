// Backup and restore of a database on the test server through the server's service manager.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "db/sql_tools.h"
#include "maint/backup.h"
#include "tests/support/server_database.h"

namespace {

// Another program attached to the database: isql in a process of its own, until closed.
class OtherProgram {
  public:
    explicit OtherProgram(const DatabaseLocation& location) {
        // The connection string is wrapped in single quotes for the shell, and isql's output is
        // thrown away so only the attachment matters.
        const std::string command = "isql-fb -q -user " + location.user + " -password " +
                                    location.password + " '" + location.connectionString() +
                                    "' >/dev/null 2>&1";
        // The pipe is opened for writing and nothing is ever written, so isql keeps waiting on its
        // input and stays attached until close() ends the pipe.
        pipe_ = popen(command.c_str(), "w");
    }
    ~OtherProgram() { close(); }
    // Resetting pipe_ after pclose makes a second call do nothing, so an explicit close() followed
    // by the destructor does not close the pipe twice.
    void close() {
        if (pipe_) pclose(pipe_);
        pipe_ = nullptr;
    }

  private:
    FILE* pipe_ = nullptr;
};

class ServerBackup : public ServerDatabaseTest {
  protected:
    void SetUp() override {
        ServerDatabaseTest::SetUp();
        // When the base class skips the test, no session is opened and googletest does not run the
        // test body.
        if (IsSkipped()) return;
        session_ = database().openSession();
    }
    void TearDown() override {
        // The session is dropped before the base teardown runs, so this fixture's attachment is
        // gone first.
        session_.reset();
        ServerDatabaseTest::TearDown();
    }

    // Joins column LB of every B_LB9 row in sorted order, each followed by ";". An existing "LB"
    // row comes first, so one added name gives "LB;甲公司;".
    std::string payees() {
        std::string names;
        for (const TextList& row : session_->queryTable("select LB from B_LB9 order by LB"))
            names += row.at(0) + ";";
        return names;
    }
    // Attachments of the database from every process, without the server's own.
    long attachments() {
        return std::stol(
            session_->queryValue("select count(*) from mon$attachments where mon$system_flag = 0"));
    }
    // Polls up to 200 times at 50 ms, about 10 s, because a new or closed attachment is not seen
    // at once. The final ASSERT returns only from this helper, not from the test.
    void waitForAttachments(long count) {
        for (int i = 0; i < 200 && attachments() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(attachments(), count);
    }
    std::string listing() { return backupSlotList(*session_, "reDiv", "reList"); }

    std::unique_ptr<SQLTools> session_;
};

TEST_F(ServerBackup, RestoreBringsBackTheBackupAndKeepsTheSlotsListed) {
    EXPECT_NE(listing().find("备份三 (未使用)"), std::string::npos);
    ASSERT_TRUE(session_->executeSql("insert into B_LB9 values ('甲公司')"));
    ASSERT_TRUE(backupDatabase(*session_, "qz_bak3.fdb"));
    ASSERT_TRUE(session_->executeSql("insert into B_LB9 values ('乙公司')"));
    ASSERT_TRUE(backupDatabase(*session_, "qz_bak4.fdb"));
    // Slot 4 now holds two backups, and the restore below still finds the data of the later ones.
    ASSERT_TRUE(backupDatabase(*session_, "qz_bak4.fdb"));  // the slot's other file
    ASSERT_TRUE(session_->executeSql("delete from B_LB9"));

    std::string refusal;
    // The refusal text stays empty on success; streaming it prints the reason if the restore
    // fails.
    EXPECT_TRUE(restoreDatabase(*session_, "qz_bak3.fdb", refusal)) << refusal;
    EXPECT_EQ(refusal, "");
    EXPECT_TRUE(session_->attached());
    // Only the row saved in slot 3's backup is back: both the delete and the later insert are
    // undone.
    EXPECT_EQ(payees(), "LB;甲公司;");
    // Slot 4 was made after slot 3's backup, and is still listed and restorable.
    EXPECT_NE(listing().find("备份四 (备份时间："), std::string::npos);
    EXPECT_TRUE(restoreDatabase(*session_, "qz_bak4.fdb"));
    EXPECT_EQ(payees(), "LB;甲公司;乙公司;");
    // The restored database can still be written through the same session.
    EXPECT_TRUE(session_->executeSql("insert into B_LB9 values ('丙公司')"));
}

TEST_F(ServerBackup, RestoreIsRefusedWhileAnotherProgramIsAttached) {
    ASSERT_TRUE(session_->executeSql("insert into B_LB9 values ('甲公司')"));
    ASSERT_TRUE(backupDatabase(*session_, "qz_bak1.fdb"));
    ASSERT_TRUE(session_->executeSql("insert into B_LB9 values ('乙公司')"));

    OtherProgram other(database().location());
    // The count is 2: this session plus isql.
    waitForAttachments(2);
    std::string refusal;
    EXPECT_FALSE(restoreDatabase(*session_, "qz_bak1.fdb", refusal));
    EXPECT_NE(refusal.find("还有 1 个其他连接正在使用这个数据库"), std::string::npos) << refusal;
    EXPECT_TRUE(session_->attached());
    // A refused restore leaves the live data as it was, including the row added after the backup.
    EXPECT_EQ(payees(), "LB;甲公司;乙公司;");  // nothing replaced

    other.close();
    // Waits for the server to drop isql's attachment, so the retry sees only this session.
    waitForAttachments(1);
    refusal.clear();
    EXPECT_TRUE(restoreDatabase(*session_, "qz_bak1.fdb", refusal)) << refusal;
    EXPECT_EQ(payees(), "LB;甲公司;");
}

TEST_F(ServerBackup, AnUnusedSlotIsRefusedWithItsReason) {
    std::string refusal;
    // No backup was written to slot 7 in this test, so the restore is refused with a reason
    // instead of failing silently.
    EXPECT_FALSE(restoreDatabase(*session_, "qz_bak7.fdb", refusal));
    EXPECT_NE(refusal.find("还没有备份"), std::string::npos);
}

}  // namespace
