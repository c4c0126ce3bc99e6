// Backup slots: names, listing, backup and restore through the engine's service manager.
#include "maint/backup.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "db/sql_tools.h"
#include "tests/support/temp_program_folder.h"

namespace {

namespace fs = std::filesystem;

// Uses the ids most tests expect; the reDiv call below differs only in ids.
std::string listing(const std::string& folder) {
    return backupSlotList(folder, "bfDiv", "bfList");
}

// The expected option for an empty slot; numeral is the slot number written in Chinese.
std::string unusedOption(int slot, const char* numeral) {
    return "<option value='qz_bak" + std::to_string(slot) + ".fdb'>备份" + numeral +
           " (未使用)</option>";
}

// Sets both file times from a local calendar time; tm_isdst -1 lets mktime decide daylight saving.
// On failure, ASSERT_EQ ends only this helper, and the test goes on.
void setModified(const std::string& path, int year, int month, int day, int hour, int minute,
                 int second) {
    struct tm local = {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    const time_t when = mktime(&local);
    struct utimbuf times = {when, when};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// Only the exact names qz_bak1.fdb to qz_bak10.fdb pass: no leading zero, no change of case, no
// trailing space or slash, and no folder part.
TEST(BackupSlots, OnlyTheTenSlotNamesAreAccepted) {
    for (const char* name : {"qz_bak1.fdb", "qz_bak5.fdb", "qz_bak10.fdb"})
        EXPECT_TRUE(isBackupSlotName(name)) << name;
    for (const char* name :
         {"", "../qz.fdb", "qz.fdb", "qz_bak0.fdb", "qz_bak11.fdb", "qz_bak01.fdb", "QZ_BAK1.fdb",
          "qz_bak1.fdb ", "db/qz_bak1.fdb", "../db/qz_bak1.fdb", "qz_bak1.fdb/"})
        EXPECT_FALSE(isBackupSlotName(name)) << name;
}

TEST(BackupSlots, ListingShowsUsedSlotsWithTheirTime) {
    TempProgramFolder folder;
    // Without a db folder, all ten slots are listed as unused, in number order.
    EXPECT_EQ(listing(folder.path()),
              "<div id=bfDiv><select size=10 id=bfList>" + unusedOption(1, "一") +
                  unusedOption(2, "二") + unusedOption(3, "三") + unusedOption(4, "四") +
                  unusedOption(5, "五") + unusedOption(6, "六") + unusedOption(7, "七") +
                  unusedOption(8, "八") + unusedOption(9, "九") + unusedOption(10, "十") +
                  "</select></div>");

    fs::create_directory(folder.path() + "/db");
    const std::string slot3 = folder.path() + "/db/qz_bak3.fdb";
    // A one-byte file is enough for the slot to count as used.
    std::ofstream(slot3) << "x";
    setModified(slot3, 2014, 5, 21, 23, 10, 30);
    // The listed time comes from the file's modification time, as year, month and day, two spaces,
    // then hour:minute:second.
    EXPECT_EQ(
        backupSlotList(folder.path(), "reDiv", "reList"),
        "<div id=reDiv><select size=10 id=reList>" + unusedOption(1, "一") + unusedOption(2, "二") +
            "<option value='qz_bak3.fdb'>备份三 (备份时间：2014年05月21日  23:10:30)</option>" +
            unusedOption(4, "四") + unusedOption(5, "五") + unusedOption(6, "六") +
            unusedOption(7, "七") + unusedOption(8, "八") + unusedOption(9, "九") +
            unusedOption(10, "十") + "</select></div>");
}

class BackupRestore : public testing::Test {
  protected:
    void SetUp() override { session_ = folder_.openSession(); }
    std::string payees() {
        std::string names;
        // Each value is followed by ";", so the leading ";" in the expectations comes from an
        // empty first value.
        for (const std::string& name : session_->queryDistinct("select lb from b_lb9 order by lb"))
            names += name + ";";
        return names;
    }
    // Files left in db/ besides the slots.
    std::string strayFiles() {
        std::string names;
        // Anything in db/ that is not a slot name counts, such as part or temporary files left by
        // a backup or restore.
        for (const auto& entry : fs::directory_iterator(folder_.path() + "/db")) {
            const std::string name = entry.path().filename().string();
            if (!isBackupSlotName(name)) names += name + " ";
        }
        return names;
    }

    TempProgramFolder folder_;
    std::unique_ptr<SQLTools> session_;
};

TEST_F(BackupRestore, RestoreBringsBackTheEarlierDataInTheSameSession) {
    ASSERT_TRUE(session_->executeSql("insert into B_LB9 values ('甲公司')"));
    // db/ does not exist yet, so the backup must create it.
    ASSERT_FALSE(fs::exists(folder_.path() + "/db"));
    EXPECT_TRUE(backupDatabase(*session_, "qz_bak2.fdb"));  // db/ is created
    EXPECT_GT(fs::file_size(folder_.path() + "/db/qz_bak2.fdb"), 0u);
    EXPECT_NE(listing(folder_.path()).find("备份二 (备份时间："), std::string::npos);

    ASSERT_TRUE(session_->executeSql("delete from B_LB9"));
    ASSERT_TRUE(session_->executeSql("insert into B_LB9 values ('乙公司')"));
    // Restore swaps the data under the open session: it stays attached and sees the backed-up
    // payee instead of 乙公司.
    EXPECT_TRUE(restoreDatabase(*session_, "qz_bak2.fdb"));
    EXPECT_TRUE(session_->attached());
    EXPECT_EQ(payees(), ";甲公司;");
    // The restored database still accepts writes through the same session.
    EXPECT_TRUE(session_->executeSql("insert into B_LB9 values ('丙公司')"));
    EXPECT_EQ(payees(), ";丙公司;甲公司;");
    EXPECT_EQ(strayFiles(), "");
}

TEST_F(BackupRestore, BackupIntoAUsedSlotOverwritesIt) {
    ASSERT_TRUE(session_->executeSql("insert into B_LB9 values ('甲公司')"));
    ASSERT_TRUE(backupDatabase(*session_, "qz_bak10.fdb"));
    const std::string slot = folder_.path() + "/db/qz_bak10.fdb";
    // Backdating the slot lets the listing show whether the second backup replaced it.
    setModified(slot, 2014, 5, 21, 23, 10, 30);
    ASSERT_TRUE(session_->executeSql("insert into B_LB9 values ('乙公司')"));
    EXPECT_TRUE(backupDatabase(*session_, "qz_bak10.fdb"));
    EXPECT_EQ(listing(folder_.path()).find("2014年05月21日"), std::string::npos);

    ASSERT_TRUE(session_->executeSql("delete from B_LB9"));
    EXPECT_TRUE(restoreDatabase(*session_, "qz_bak10.fdb"));
    // Both payees come back, so the slot holds the second backup.
    EXPECT_EQ(payees(), ";甲公司;乙公司;");
    EXPECT_EQ(strayFiles(), "");
}

TEST_F(BackupRestore, FailedRestoreLeavesTheLiveDatabase) {
    ASSERT_TRUE(session_->executeSql("insert into B_LB9 values ('甲公司')"));
    fs::create_directory(folder_.path() + "/db");
    std::ofstream(folder_.path() + "/db/qz_bak5.fdb") << "not a backup of any database";
    std::ofstream(folder_.path() + "/db/qz_bak6.fdb");  // empty

    // A missing slot, a text file, an empty file and names outside the slots all fail, and after
    // each one the session stays attached with its data unchanged.
    for (const char* slot : {"qz_bak1.fdb", "qz_bak5.fdb", "qz_bak6.fdb", "../qz.fdb", "qz.fdb"}) {
        EXPECT_FALSE(restoreDatabase(*session_, slot)) << slot;
        EXPECT_TRUE(session_->attached()) << slot;
        EXPECT_EQ(payees(), ";甲公司;") << slot;
    }
    EXPECT_TRUE(session_->executeSql("insert into B_LB9 values ('乙公司')"));
    EXPECT_EQ(strayFiles(), "");
}

// A slot cut short, as a copy that ran out of space or an interrupted transfer leaves it.
TEST_F(BackupRestore, RestoreFromATruncatedSlotLeavesTheLiveDatabase) {
    // With 3000 lines, the backup exceeds 16384 bytes, so both cuts, at half and 4096 bytes short,
    // fall inside the file.
    ASSERT_TRUE(
        session_->executeSql("execute block as declare i int = 0; begin while (i < 3000) do begin "
                             "insert into B_CYFKB (DM, LB5, BZ) values ('DM-' || :i, '2014', "
                             "'remark of a ledger line ' || :i); i = i + 1; end end"));
    ASSERT_TRUE(backupDatabase(*session_, "qz_bak1.fdb"));
    const std::string whole = folder_.path() + "/db/qz_bak1.fdb";
    const auto size = fs::file_size(whole);
    ASSERT_GT(size, 16384u);
    // This payee is added after the backup, so its presence shows that a failed restore left the
    // live data alone.
    ASSERT_TRUE(session_->executeSql("insert into B_LB9 values ('甲公司')"));

    const struct {
        const char* slot;
        std::uintmax_t length;
    } cuts[] = {{"qz_bak2.fdb", size / 2}, {"qz_bak3.fdb", size - 4096}};
    for (const auto& cut : cuts) {
        const std::string path = folder_.path() + "/db/" + cut.slot;
        fs::copy_file(whole, path);
        fs::resize_file(path, cut.length);
        EXPECT_FALSE(restoreDatabase(*session_, cut.slot)) << cut.slot;
        EXPECT_TRUE(session_->attached()) << cut.slot;
        EXPECT_EQ(session_->queryValue("select count(*) from B_CYFKB"), "3000") << cut.slot;
        EXPECT_EQ(payees(), ";甲公司;") << cut.slot;
    }
    // After the failed attempts, a whole slot still backs up and restores, and the restored data
    // lacks 甲公司 because it was backed up before that insert.
    EXPECT_TRUE(backupDatabase(*session_, "qz_bak4.fdb"));
    EXPECT_TRUE(restoreDatabase(*session_, "qz_bak1.fdb"));
    EXPECT_EQ(session_->queryValue("select count(*) from B_CYFKB"), "3000");
    EXPECT_EQ(payees(), ";");
    EXPECT_EQ(strayFiles(), "");
}

TEST(BackupLeftovers, WhatAnInterruptedRunLeftIsRemovedAndNothingElse) {
    TempProgramFolder folder;
    const std::string db = folder.path() + "/db/";
    fs::create_directory(db);
    // Part files of valid slots and the two temporary names must go; the slot, the unrelated file
    // and the part file of an invalid slot name must stay.
    for (const char* name :
         {"qz_bak1.fdb.part", "qz_bak10.fdb.part", "qz_restore.tmp.fdb", "qz_replaced.tmp.fdb",
          "qz_bak2.fdb", "notes.txt", "qz_bak11.fdb.part"})
        std::ofstream(db + name) << "x";
    removeBackupLeftovers(folder.path());
    std::string kept;
    for (const auto& entry : fs::directory_iterator(db))
        kept += entry.path().filename().string() + " ";
    // Directory order is not fixed, so only the total length is compared here; the checks below
    // name each kept file.
    EXPECT_EQ(kept.size(), std::string("qz_bak2.fdb notes.txt qz_bak11.fdb.part ").size()) << kept;
    for (const char* name : {"qz_bak2.fdb", "notes.txt", "qz_bak11.fdb.part"})
        EXPECT_TRUE(fs::exists(db + name)) << name;
}

TEST_F(BackupRestore, BackupRefusesOtherNames) {
    // Names outside the ten slots are refused before anything is written, so db/ is never created.
    for (const char* slot : {"../qz.fdb", "qz_bak11.fdb", "../../x.fdb"})
        EXPECT_FALSE(backupDatabase(*session_, slot)) << slot;
    EXPECT_FALSE(fs::exists(folder_.path() + "/db"));
    EXPECT_TRUE(session_->attached());
}

}  // namespace
