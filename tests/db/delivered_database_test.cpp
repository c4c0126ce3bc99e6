/*
 * Tests the database file the program ships with: its initial list rows, users and tree documents,
 * the uniqueness rules on lists and users, and the settings the file is created with. Each fixture
 * test opens the qz.fdb of a fresh folder. The file test deletes that file and builds a new one
 * with createDeliveredDatabase, which must refuse to overwrite an existing file and leave it as it
 * was.
 */
#include "db/delivered_database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "db/sql_tools.h"
#include "db/tree_cipher.h"
#include "tests/support/temp_program_folder.h"

namespace {

// The search resumes one byte past each match, so overlapping matches are counted too.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class Delivered : public ::testing::Test {
  protected:
    // folder is declared first, so the folder exists before session opens the database in it.
    TempProgramFolder folder;
    std::unique_ptr<SQLTools> session = folder.openSession();
};

}  // namespace

TEST_F(Delivered, HoldsTheInitialRows) {
    // The expected months start with an empty entry, then 00 to 12; m=3 gives "03" and m=12 gives
    // "12", matching the sorted distinct values.
    TextList months{""};
    for (int m = 0; m <= 12; ++m) months.push_back((m < 10 ? "0" : "") + std::to_string(m));
    EXPECT_EQ(session->queryDistinct("select lb from B_LB6 order by lb"), months);
    EXPECT_EQ(session->queryTable("select username, password from ACL order by username"),
              (ResultTable{{"USERNAME", "PASSWORD"}, {"admin", "admin"}, {"qz", "qz"}}));
    EXPECT_EQ(session->queryValue("select lb from B_LB7"), "默认账套");
    // 2013 through 2027 inclusive is fifteen years.
    EXPECT_EQ(session->queryValue("select count(*) from B_LB5 where lb between '2013' and '2027'"),
              "15");
    EXPECT_EQ(session->queryDistinct("select filename from B_XML order by filename"),
              (TextList{"", "dw", "dw_re", "km", "km_re"}));
}

TEST_F(Delivered, TreesDecipherToWellFormedDocuments) {
    // Each tree must start with <tree> and end with the seven characters </tree>, and it must open
    // and close the same number of nodes.
    for (const char* name : {"dw", "dw_re", "km", "km_re"}) {
        const std::string xml = readTreeText(*session, "B_XML", name);
        EXPECT_EQ(xml.rfind("<tree>", 0), 0u) << name;
        EXPECT_EQ(xml.substr(xml.size() - 7), "</tree>") << name;
        EXPECT_EQ(occurrences(xml, "<node "), occurrences(xml, "</node>")) << name;
        EXPECT_EQ(xml.find("/>"), std::string::npos) << name;  // never self-closed
    }
    const std::string accounts = readTreeText(*session, "B_XML", "km");
    EXPECT_NE(accounts.find("<node name=\"1.应付\" dm=\"DM1"), std::string::npos);
    EXPECT_NE(accounts.find("<node name=\"1.应收\" dm=\"DM1"), std::string::npos);
    // MD5 of the GBK path text "1.应付|2.工程款|", digits 8..23, upper-cased.
    EXPECT_NE(accounts.find("<node name=\"2.工程款\" dm=\"DM2886528537CBD3723\"></node>"),
              std::string::npos)
        << accounts;
}

TEST_F(Delivered, ListsAndUsersRefuseDuplicates) {
    // 2014 is already among the delivered years and qz among the users, so those inserts fail; a
    // null list entry is refused too, while a new company name goes in.
    EXPECT_FALSE(session->executeSql("insert into B_LB5 values ('2014')"));
    EXPECT_FALSE(session->executeSql("insert into B_LB9 values (null)"));
    EXPECT_FALSE(session->executeSql("insert into ACL values ('qz', 'other')"));
    EXPECT_TRUE(session->executeSql("insert into B_LB9 values ('甲公司')"));
}

// Removing the file first lets createDeliveredDatabase make it afresh. The monitoring table then
// reports forced writes on and 16384-byte pages, and the database reports character set NONE.
TEST(DeliveredFile, IsMadeWithForcedWritesAndLargePages) {
    TempProgramFolder folder;
    const std::string path = folder.path() + "/qz.fdb";
    std::filesystem::remove(path);
    createDeliveredDatabase(path);
    auto session = folder.openSession();
    EXPECT_EQ(session->queryValue("select mon$forced_writes from mon$database"), "1");
    EXPECT_EQ(session->queryValue("select mon$page_size from mon$database"), "16384");
    EXPECT_EQ(session->queryValue("select trim(rdb$character_set_name) from rdb$database"), "NONE");
}

// The existing file keeps its size and its two users, showing that the refused call wrote nothing
// to it.
TEST_F(Delivered, RefusesAnExistingFile) {
    const std::string path = folder.path() + "/qz.fdb";
    const auto size = std::filesystem::file_size(path);
    EXPECT_THROW(createDeliveredDatabase(path), std::runtime_error);
    EXPECT_EQ(std::filesystem::file_size(path), size);
    EXPECT_EQ(session->queryValue("select count(*) from ACL"), "2");
}
