/*
 * Exercises the session class on a fresh program folder's database. It covers the value, table,
 * distinct, row-text and prepared queries, and how each renders types, nulls and failures. It also
 * covers batch and transaction writes that commit all or nothing and log one numbered entry per
 * failure, plus reattaching, blob writes, a missing file and the text splitter. The fixture points
 * QZ_LOG_DIR at the folder's own log subdirectory before opening the session, so each test reads a
 * private log file. The tests rely on the delivered content: two ACL rows, thirteen B_LB6 rows
 * including '01', one B_LB7 row and an empty B_CYFKB.
 */
#include "db/sql_tools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "db/fbal_exception.h"
#include "db/gbk.h"
#include "db/log.h"
#include "tests/support/temp_program_folder.h"

namespace {

class Session : public ::testing::Test {
  protected:
    // The variable is set before the session opens, so any log entry written from then on lands in
    // this folder.
    void SetUp() override {
        logDir = folder.path() + "/log";
        setenv("QZ_LOG_DIR", logDir.c_str(), 1);
        session = folder.openSession();
    }
    void TearDown() override { unsetenv("QZ_LOG_DIR"); }

    std::string logText() const {
        std::ifstream file(Log::filePath(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // The count comes back as text and is parsed into a number for the comparisons.
    long lineCount() { return std::stol(session->queryValue("select count(*) from B_CYFKB")); }

    TempProgramFolder folder;
    std::string logDir;
    std::unique_ptr<SQLTools> session;
};

}  // namespace

// A numeric column shows six decimals, and its null or an empty sum shows "0.000000". A date shows
// as year-month-day without leading zeros, and a null date as "". A null integer shows "0", and
// null text shows "". No row and a broken statement both answer "".
TEST_F(Session, RendersEachColumnKindAndItsNull) {
    ASSERT_TRUE(session->executeSql(
        "insert into B_CYFKB (DM, HTJE, FKRQ, BZ) values ('DM-1', 1200.5, '2014-03-07', 'x')"));
    ASSERT_TRUE(session->executeSql("insert into B_CYFKB (DM, HTJE) values ('DM-2', 0.25)"));
    struct Case {
        const char* sql;
        const char* expected;
    };
    const Case cases[] = {
        {"select htje from B_CYFKB where dm='DM-1'", "1200.500000"},
        {"select jsje from B_CYFKB where dm='DM-1'", "0.000000"},
        {"select sum(htje) from B_CYFKB", "1200.750000"},
        {"select sum(htje) from B_CYFKB where 1=0", "0.000000"},
        {"select fkrq from B_CYFKB where dm='DM-1'", "2014-3-7"},
        {"select fkrq from B_CYFKB where dm='DM-2'", ""},
        {"select cast(42 as integer) from rdb$database", "42"},
        {"select cast(null as integer) from rdb$database", "0"},
        {"select bz from B_CYFKB where dm='DM-1'", "x"},
        {"select bz from B_CYFKB where dm='DM-2'", ""},
        {"select dm from B_CYFKB where dm='none'", ""},
        {"select no_such_column from B_CYFKB", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(session->queryValue(c.sql), c.expected) << c.sql;
}

TEST_F(Session, QueryTableHeaders) {
    // The header row comes from the second argument split on commas and upper-cased. Here " lb5 ,
    // lb6" yields "LB5 " and " LB6".
    EXPECT_EQ(session->queryTable("select lb5, lb6 from B_CYFKB", " lb5 , lb6"),
              (ResultTable{{"LB5 ", " LB6"}}));
    // The header is the source column name, so "lb as mc" still heads its column "LB".
    EXPECT_EQ(session->queryTable("select lb as mc, lb from B_LB7"),
              (ResultTable{{"LB", "LB"}, {"默认账套", "默认账套"}}));
    // No rows still gives the header row. A failing statement gives an empty table with no header
    // at all.
    EXPECT_EQ(session->queryTable("select lb from B_LB7 where 1=0"), (ResultTable{{"LB"}}));
    EXPECT_TRUE(session->queryTable("select nothing from nowhere").empty());
}

TEST_F(Session, QueryDistinctKeepsFirstAppearance) {
    const char* remarks[] = {"'A'", "''", "'B'", "'A'", "null"};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(session->executeSql("insert into B_CYFKB (DM, BZ) values ('" +
                                        std::to_string(i) + "', " + remarks[i] + ")"));
    }
    // The list always starts with one empty entry. Null and '' do not add another one. The other
    // values follow in order of first appearance, so 'A' comes before 'B'.
    EXPECT_EQ(session->queryDistinct("select bz from B_CYFKB order by dm"),
              (TextList{"", "A", "B"}));
}

TEST_F(Session, SelectListEscapesValues) {
    ASSERT_TRUE(session->executeSql("delete from ACL"));
    // An empty result still yields a select element with one empty option. Each row's second
    // column becomes the option value and its first column the label.
    EXPECT_EQ(session->selectList("USER4", " size=1 ", "SELECT USERNAME,USERNAME FROM ACL"),
              "<select name=USER4 size=1 ><option></option></select>");
    ASSERT_TRUE(session->executeSql("insert into ACL values ('a''<b>', 'x')"));
    // The label is HTML-escaped: "a'<b>" shows as "a&#39;&lt;b&gt;".
    EXPECT_EQ(session->selectList("USER4", " size=1 ", "SELECT USERNAME,PASSWORD FROM ACL"),
              "<select name=USER4 size=1 ><option></option><option value='x'>a&#39;&lt;b&gt;"
              "</option></select>");
}

TEST_F(Session, QueryRowTextRules) {
    // No row gives one "*" per column, joined by "|". A broken statement gives "".
    EXPECT_EQ(session->queryRowText("select dm, bz from B_CYFKB", ""), "*|*");
    EXPECT_EQ(session->queryRowText("select nothing from nowhere", ""), "");
    ASSERT_TRUE(session->executeSql("insert into B_CYFKB (DM, LB5) values ('DM-1', '2014')"));
    struct Case {
        const char* remark;
        const char* rawColumns;
        const char* expected;
    };
    // Numeric-looking text is reformatted to two decimals with commas dropped. "0.000000" becomes
    // empty, and a value rounding to negative zero becomes "0". A date reads as its year amount
    // unless its column appears in the comma-wrapped raw list, as ",BZ," does.
    const Case cases[] = {
        {"1,234.5", "", "1234.50"},
        {"0.000000", "", ""},
        {"-0.001", "", "0"},
        {"2.345", "", "2.35"},
        {"-2.345", "", "-2.35"},
        {"2014-3-7", "", "2014.00"},
        {"2014-3-7", ",BZ,", "2014-3-7"},
        {"abc", "", "abc"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(session->executeSql(std::string("update B_CYFKB set bz='") + c.remark + "'"));
        EXPECT_EQ(session->queryRowText("select bz from B_CYFKB", c.rawColumns), c.expected)
            << c.remark << " raw " << c.rawColumns;
    }
    // LB5 is listed raw and keeps "2014". The null amount and the null date both show as empty.
    EXPECT_EQ(session->queryRowText("select lb5, htje, fkrq from B_CYFKB", ",FKRQ,LB5,LB6,"),
              "2014||");
}

TEST_F(Session, ExecuteBatchIsAllOrNothingWithOneLogEntry) {
    // An empty batch fails without touching the log: the file is never created.
    EXPECT_FALSE(session->executeBatch({}));
    EXPECT_FALSE(std::filesystem::exists(Log::filePath()));

    // The third statement duplicates the existing '01' row. The first two inserts are therefore
    // rolled back as well, and one entry records the engine's error.
    EXPECT_FALSE(session->executeBatch({"insert into B_CYFKB (DM) values ('DM-1')",
                                        "insert into B_LB9 values ('甲')",
                                        "insert into B_LB6 values ('01')"}));
    EXPECT_EQ(lineCount(), 0);
    EXPECT_EQ(session->queryValue("select count(*) from B_LB9"), "0");
    const std::string first = logText();
    const std::string head = gbkToUtf8("第 1 步：\n信息： 数据库批量操作错误\n输出内容： ") +
                             "*** FBAL::SQLException ***\nContext: Statement::Execute\n";
    EXPECT_EQ(first.substr(0, head.size()), head);
    EXPECT_NE(first.find("Engine Code    : 335544665\n"), std::string::npos);
    // The entry ends in four line feeds: the content's own one, then the separator lines.
    EXPECT_EQ(first.substr(first.size() - 4),
              "\n\n\n\n");  // content's own feed, then two empty lines

    // A second failure appends entry 2 and leaves the first entry byte for byte.
    EXPECT_FALSE(session->executeBatch({"update nowhere set x=1"}));
    const std::string both = logText();
    EXPECT_EQ(both.substr(0, first.size()), first);
    const std::string second = gbkToUtf8("第 2 步：\n");
    EXPECT_EQ(both.substr(first.size(), second.size()), second);

    EXPECT_TRUE(session->executeBatch(
        {"insert into B_CYFKB (DM) values ('DM-1')", "insert into B_CYFKB (DM) values ('DM-2')"}));
    EXPECT_EQ(lineCount(), 2);
}

TEST_F(Session, PreparedBatchStoresEmptyAsNullAndIsAllOrNothing) {
    const std::string insert = "insert into B_CYFKB (DM,HTJE,FKRQ,BZ) values (?,?,?,?)";
    EXPECT_FALSE(session->executeBatch({}, insert, {}));

    // The plain statements run first, then the prepared one once per row, all in one transaction.
    // An empty parameter is stored as NULL. "12.50" converts into the amount column.
    ASSERT_TRUE(
        session->executeBatch({"insert into B_CYFKB (DM) values ('DM-0')"}, insert,
                              {{"DM-1", "12.50", "2014-03-07", "O'Brien"}, {"DM-2", "", "", ""}}));
    EXPECT_EQ(lineCount(), 3);
    EXPECT_EQ(session->queryRowText("select htje,fkrq,bz from B_CYFKB where dm='DM-1'", ",FKRQ,"),
              "12.50|2014-3-7|O'Brien");
    EXPECT_EQ(session->queryValue("select count(*) from B_CYFKB where dm='DM-2' and htje is null "
                                  "and fkrq is null and bz is null"),
              "1");

    // A value the column cannot take fails the whole batch, statements before it included.
    EXPECT_FALSE(session->executeBatch({"delete from B_CYFKB"}, insert,
                                       {{"DM-3", "1", "", ""}, {"DM-4", "1,000.00", "", ""}}));
    EXPECT_EQ(lineCount(), 3);
    EXPECT_NE(logText().find("Engine Code"), std::string::npos);

    // A row that leaves parameters out never takes over the values of the row before it.
    for (const ResultTable& rows :
         {ResultTable{{"DM-5", "7", "2014-03-07", "x"}, {"DM-6"}}, ResultTable{{"DM-7"}}}) {
        EXPECT_FALSE(session->executeBatch({}, insert, rows));
        EXPECT_EQ(lineCount(), 3);
    }
}

// Steps that depend on each other: the rows a statement changed, a value read between.
TEST_F(Session, TransactionStepsCommitOnlyWhenTheWorkSaysSo) {
    // `deleted` starts at -1, so reading 0 afterwards proves execute returned the real count of
    // changed rows.
    long long inserted = 0, deleted = -1;
    std::string counted;
    EXPECT_TRUE(session->inTransaction([&](WriteSteps& steps) {
        // `execute` returns the rows changed, 13 copied from B_LB6. `value` then sees those
        // uncommitted rows inside the same transaction.
        inserted = steps.execute("insert into B_CYFKB (DM) select lb from B_LB6");
        counted = steps.value("select count(*) from B_CYFKB");
        deleted = steps.execute("delete from B_CYFKB where dm='none'");
        return true;
    }));
    EXPECT_EQ(inserted, 13);
    EXPECT_EQ(counted, "13");
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(lineCount(), 13);

    struct Case {
        const char* name;
        std::function<bool(WriteSteps&)> work;
    } cases[] = {
        {"answers false",
         [](WriteSteps& steps) {
             steps.execute("delete from B_CYFKB");
             return false;
         }},
        {"engine refuses",
         [](WriteSteps& steps) {
             steps.execute("delete from B_CYFKB");
             steps.execute("insert into B_LB6 values ('01')");
             return true;
         }},
        {"other failure",
         [](WriteSteps& steps) {
             steps.execute("delete from B_CYFKB");
             throw std::out_of_range("no more keys");
             return true;
         }},
    };
    // Three kinds of failure are each rolled back: the work returning false, an engine error, and
    // any other exception. `inTransaction` catches that exception, logs its text and answers
    // false.
    for (const Case& c : cases) {
        EXPECT_FALSE(session->inTransaction(c.work)) << c.name;
        EXPECT_EQ(lineCount(), 13) << c.name;
    }
    EXPECT_NE(logText().find("no more keys"), std::string::npos);
}

TEST_F(Session, FailedCallsLeaveNoOpenTransaction) {
    // The first insert duplicates '01', and the second gives an amount the column cannot take.
    // Both fail without leaving anything applied.
    EXPECT_FALSE(session->executeSql("insert into B_LB6 values ('01')"));
    EXPECT_FALSE(session->executeSql("insert into B_CYFKB (DM, HTJE) values ('DM-1', '1,000.00')"));
    EXPECT_EQ(lineCount(), 0);
    // A second session sees committed work at once, and nothing of the failures.
    ASSERT_TRUE(session->executeSql("insert into B_CYFKB (DM) values ('DM-2')"));
    // The first session is closed before another opens. Seeing only DM-2 shows that the success
    // was committed and the failures left nothing.
    session.reset();
    EXPECT_EQ(folder.openSession()->queryValue("select dm from B_CYFKB"), "DM-2");
}

TEST_F(Session, DetachAndAttachAgain) {
    // While detached, queries answer "" and writes answer false instead of throwing.
    session->detach();
    EXPECT_FALSE(session->attached());
    EXPECT_EQ(session->queryValue("select count(*) from ACL"), "");
    EXPECT_FALSE(session->executeSql("delete from ACL"));
    session->attach();
    EXPECT_TRUE(session->attached());
    EXPECT_EQ(session->queryValue("select count(*) from ACL"), "2");
}

TEST_F(Session, PreparedQueriesReadEachCommitAndSurviveAReattach) {
    const std::string byKey = "select bz from B_CYFKB where dm=?";
    ASSERT_TRUE(session->executeSql("insert into B_CYFKB (DM, BZ) values ('DM-1', 'a')"));
    // Each prepared call reads the latest committed data, here "a" and then "b", with the header
    // row first.
    EXPECT_EQ(session->queryPrepared(byKey, {"DM-1"}), (ResultTable{{"BZ"}, {"a"}}));
    ASSERT_TRUE(session->executeSql("update B_CYFKB set bz='b' where dm='DM-1'"));
    EXPECT_EQ(session->queryPrepared(byKey, {"DM-1"}), (ResultTable{{"BZ"}, {"b"}}));

    // An empty value is the empty text, not NULL; a value longer than the column finds no
    // row, as it would written into the query; a broken query gives no table at all.
    ASSERT_TRUE(session->executeSql("insert into B_CYFKB (DM, BZ) values ('DM-2', '')"));
    ASSERT_TRUE(session->executeSql("insert into B_CYFKB (DM) values ('DM-3')"));
    EXPECT_EQ(session->queryPrepared("select dm from B_CYFKB where bz=?", {""}),
              (ResultTable{{"DM"}, {"DM-2"}}));
    // Forty characters exceed the column, so the answer is the header alone rather than an error.
    EXPECT_EQ(session->queryPrepared(byKey, {std::string(40, 'D')}), (ResultTable{{"BZ"}}));
    EXPECT_TRUE(session->queryPrepared("select nothing from nowhere where x=?", {"1"}).empty());

    session->detach();
    // Detached, the prepared query gives an empty table. After attaching it works again on a
    // freshly prepared statement.
    EXPECT_TRUE(session->queryPrepared(byKey, {"DM-1"}).empty());
    session->attach();
    EXPECT_EQ(session->queryPrepared(byKey, {"DM-1"}), (ResultTable{{"BZ"}, {"b"}}));
}

// Kept write statements run in each transaction they are used in: a rolled-back run leaves
// nothing, a later one sees what was committed between, and a reattach prepares them anew.
TEST_F(Session, KeptWriteStatementsRunInTheTransactionAtHand) {
    const std::string insert = "insert into B_CYFKB (DM, BZ) values (?, ?)";
    const std::string count = "select count(*) from B_CYFKB where dm starting with ?";
    ASSERT_TRUE(session->inTransaction([&](WriteSteps& steps) {
        return steps.execute(insert, {"K-1", "甲"}) == 1 && steps.value(count, {"K-"}) == "1";
    }));
    EXPECT_FALSE(session->inTransaction([&](WriteSteps& steps) {
        // In kept write statements an empty value binds as NULL. `queryPrepared` above binds it as
        // the empty text instead, which is why DM-2 matched bz=''.
        steps.execute(insert, {"K-2", ""});  // an empty text is NULL
        EXPECT_EQ(steps.value("select count(*) from B_CYFKB where dm=? and bz is null", {"K-2"}),
                  "1");
        return false;
    }));
    ASSERT_TRUE(session->executeSql("insert into B_CYFKB (DM, BZ) values ('K-3', '丙')"));
    session->detach();
    session->attach();
    std::string seen;
    ASSERT_TRUE(session->inTransaction([&](WriteSteps& steps) {
        seen = steps.value(count, {"K-"});
        return steps.execute(insert, {"K-4", "丁"}) == 1;
    }));
    // 2 counts K-1 and K-3. K-2 was rolled back with its false transaction.
    EXPECT_EQ(seen, "2");
    EXPECT_EQ(
        session->queryTable("select dm, bz from B_CYFKB where dm starting with 'K-' order by dm"),
        (ResultTable{{"DM", "BZ"}, {"K-1", "甲"}, {"K-3", "丙"}, {"K-4", "丁"}}));
    // A statement the engine refuses fails its transaction and does not stay kept broken.
    EXPECT_FALSE(session->inTransaction(
        [&](WriteSteps& steps) { return steps.execute("update nowhere set x=?", {"1"}) == 1; }));
}

TEST_F(Session, BlobStatementRoundTripsGbkText) {
    // GBK text written through a blob parameter reads back byte for byte. A refused statement
    // answers false.
    EXPECT_TRUE(session->executeWithBlob("update B_XML set xml_str=? where filename='km'",
                                         "<tree>工程款</tree>"));
    EXPECT_EQ(session->queryValue("select xml_str from B_XML where filename='km'"),
              "<tree>工程款</tree>");
    EXPECT_FALSE(session->executeWithBlob("update nowhere set x=?", "a"));
}

// The missing qz.fdb makes the constructor throw, carrying the attach call's context and message.
TEST(SessionOpening, MissingFileThrowsAndNamesTheCall) {
    TempProgramFolder folder;
    std::filesystem::remove(folder.path() + "/qz.fdb");
    try {
        SQLTools session(folder.path() + "/");
        FAIL() << "attached a missing file";
    } catch (const FBAL::Exception& error) {
        EXPECT_EQ(error.Context(), "Database::Connect");
        EXPECT_EQ(error.Message(), "isc_attach_database failed");
    }
}

TEST(SplitText, Pieces) {
    struct Case {
        std::string text;
        char separator;
        TextList pieces;
    };
    // A separator at the very end stays on the last piece, so "a,b," gives "b," and "user|" stays
    // whole. A leading separator gives an empty first piece. Empty text gives no pieces.
    const Case cases[] = {
        {"a,b,", ',', {"a", "b,"}},    {"user|", '|', {"user|"}},
        {"a,,b", ',', {"a", "", "b"}}, {"", ',', {}},
        {"abc", ',', {"abc"}},         {",a", ',', {"", "a"}},
        {"甲|乙", '|', {"甲", "乙"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitText(c.text, c.separator), c.pieces) << c.text;
}
