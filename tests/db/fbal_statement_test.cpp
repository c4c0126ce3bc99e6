/*
 * Tests the statement layer over the engine's client interface. The fixture attaches to the
 * folder's database, starts a write transaction and makes a statement bound to both. The order
 * matters, since a statement cannot be prepared without a started transaction. The tests cover
 * column descriptions, and reading values by column number into typed targets, with Get returning
 * whether the value was null. They also cover text and blob parameters, affected row counts, the
 * messages of misuse and engine errors, and the day-number calendar of Date.
 */
#include <gtest/gtest.h>

#include <string>

#include "db/fbal.h"
#include "tests/support/temp_program_folder.h"

namespace {

class FbalStatement : public ::testing::Test {
  protected:
    void SetUp() override {
        db = FBAL::DatabaseFactory("", folder.path() + "/qz.fdb", "SYSDBA", "tulmarisk");
        db->Connect();
        // Write access with concurrency isolation that waits on locks; the misuse test commits it
        // to show what happens once it is no longer started.
        tr = FBAL::TransactionFactory(db, FBAL::amWrite, FBAL::ilConcurrency, FBAL::lrWait);
        tr->Start();
        st = FBAL::StatementFactory(db, tr);
    }

    TempProgramFolder folder;
    FBAL::Database db;
    FBAL::Transaction tr;
    FBAL::Statement st;
};

}  // namespace

TEST_F(FbalStatement, ConnectReadsDialectAndOds) {
    EXPECT_EQ(db->Dialect(), 3);
    EXPECT_GE(db->OdsVersion(), 12);
}

TEST_F(FbalStatement, DescribesColumnsByUnderlyingNameTypeAndScale) {
    // Columns report their underlying field, not the alias: dm as code reports DM, and each cast
    // reports CAST. HTJE is a 64-bit number with scale 2.
    st->Prepare(
        "select dm as code, htje, fkrq, cast(1 as integer), cast(1 as smallint),"
        " cast(1 as bigint), cast(1 as double precision), cast(1 as float), current_time,"
        " current_timestamp from B_CYFKB");
    struct Expected {
        const char* name;
        int type;
        int scale;
    };
    const Expected expected[] = {
        {"DM", FBAL::sdString, 0},         {"HTJE", FBAL::sdLargeint, 2},
        {"FKRQ", FBAL::sdDate, 0},         {"CAST", FBAL::sdInteger, 0},
        {"CAST", FBAL::sdSmallint, 0},     {"CAST", FBAL::sdLargeint, 0},
        {"CAST", FBAL::sdDouble, 0},       {"CAST", FBAL::sdFloat, 0},
        {"CURRENT_TIME", FBAL::sdTime, 0}, {"CURRENT_TIMESTAMP", FBAL::sdTimestamp, 0},
    };
    // Column numbers start at 1, so expected[column - 1] lines up with them.
    ASSERT_EQ(st->Columns(), 10);
    for (int column = 1; column <= 10; ++column) {
        const Expected& e = expected[column - 1];
        EXPECT_EQ(st->ColumnName(column), e.name) << column;
        EXPECT_EQ(st->ColumnType(column), e.type) << column;
        EXPECT_EQ(st->ColumnScale(column), e.scale) << column;
    }
    // Preparing again replaces the earlier description; xml_str is reported as a blob.
    st->Prepare("select xml_str from B_XML");
    EXPECT_EQ(st->ColumnType(1), FBAL::sdBlob);
}

TEST_F(FbalStatement, RowBuffersHoldDefaultsBeforeTheFirstFetch) {
    // B_CYFKB is empty, so the cross join yields no rows, yet the buffers can still be read before
    // Fetch. Get returns true for NULL and leaves its target alone, and false for a value.
    st->Execute("select b.lb, c.htje, c.bz from B_LB1 b, B_CYFKB c");
    std::string text = "unchanged";
    EXPECT_FALSE(st->IsNull(1));  // NOT NULL varying text: empty
    EXPECT_FALSE(st->Get(1, text));
    EXPECT_EQ(text, "");
    double amount = 7;
    EXPECT_TRUE(st->Get(2, amount));  // nullable: NULL, target untouched
    EXPECT_EQ(amount, 7);
    EXPECT_TRUE(st->IsNull(3));
    // Fetch keeps answering false once the result is exhausted.
    EXPECT_FALSE(st->Fetch());
    EXPECT_FALSE(st->Fetch());
}

TEST_F(FbalStatement, ReadsValuesOfEachKind) {
    // Execute with SQL text runs the statement at once; the insert stays in the fixture's open
    // transaction, so the select below sees it.
    st->Execute("insert into B_CYFKB (DM, HTJE, FKRQ) values ('DM-1', -1234.05, '2014-03-07')");
    st->Execute("select dm, htje, fkrq, cast(41 as integer) from B_CYFKB");
    ASSERT_TRUE(st->Fetch());
    std::string dm;
    double htje = 0;
    FBAL::Date fkrq;
    int number = 0;
    EXPECT_FALSE(st->Get(1, dm));
    // Each Get returns false here because none of the four values is null.
    EXPECT_FALSE(st->Get(2, htje));
    EXPECT_FALSE(st->Get(3, fkrq));
    EXPECT_FALSE(st->Get(4, number));
    EXPECT_EQ(dm, "DM-1");
    EXPECT_DOUBLE_EQ(htje, -1234.05);
    // Year*10000 + month*100 + day packs the date into one number, 20140307, for a single check.
    EXPECT_EQ(fkrq.Year() * 10000 + fkrq.Month() * 100 + fkrq.Day(), 20140307);
    EXPECT_EQ(number, 41);
    std::string amountText;
    // A scaled numeric read as text keeps its two decimals.
    st->Get(2, amountText);
    EXPECT_EQ(amountText, "-1234.05");
    // Reading into a target of an unrelated kind throws WrongType instead of converting. Column 5
    // lies past the four selected, so it throws LogicException.
    EXPECT_THROW(st->Get(1, number), FBAL::WrongType);
    EXPECT_THROW(st->Get(1, htje), FBAL::WrongType);
    EXPECT_THROW(st->Get(2, number), FBAL::WrongType);  // a scaled numeric is no integer
    EXPECT_THROW(st->Get(1, fkrq), FBAL::WrongType);
    EXPECT_THROW(st->Get(5, dm), FBAL::LogicException);
    EXPECT_FALSE(st->Fetch());
}

TEST_F(FbalStatement, MisuseRaisesLogicExceptionsWithTheirMessages) {
    auto messageOf = [](auto&& action) -> std::string {
        try {
            action();
        } catch (const FBAL::LogicException& error) {
            return error.Context() + ": " + error.Message();
        }
        return "no exception";
    };
    EXPECT_EQ(messageOf([&] { st->Fetch(); }),
              "Statement::Fetch: No statement has been executed or no result set available.");
    st->Prepare("insert into B_LB1 values (?)");
    EXPECT_EQ(messageOf([&] { st->Execute(); }),
              "Statement::Execute: All parameters must be specified.");
    // After Commit the transaction is no longer started, so both Prepare and a second Commit fail
    // with the messages below.
    tr->Commit();
    EXPECT_EQ(messageOf([&] { st->Prepare("select lb from B_LB1"); }),
              "Statement::Prepare: ITransaction must be started.");
    EXPECT_EQ(messageOf([&] { tr->Commit(); }), "Transaction::Commit: Transaction is not started.");
    // An empty database name is refused by Connect with its own message.
    FBAL::Database unnamed = FBAL::DatabaseFactory("", "", "SYSDBA", "x");
    EXPECT_EQ(messageOf([&] { unnamed->Connect(); }),
              "Database::Connect: Unspecified database name.");
}

TEST_F(FbalStatement, EngineErrorGivesTheFullText) {
    try {
        // B_LB6 already holds month 01, so this insert breaks its unique key. The error carries
        // SQL code -803, the engine code, and a full text with context, message and engine lines,
        // ending in a newline.
        st->Execute("insert into B_LB6 values ('01')");
        FAIL() << "a duplicate month was accepted";
    } catch (const FBAL::SQLException& error) {
        EXPECT_EQ(error.SqlCode(), -803);
        EXPECT_EQ(error.EngineCode(), 335544665);
        const std::string& text = error.FullText();
        const std::string head =
            "*** FBAL::SQLException ***\n"
            "Context: Statement::Execute\n"
            "Message: isc_dsql_execute failed\n"
            "\n"
            "SQL Message : -803\n";
        EXPECT_EQ(text.substr(0, head.size()), head);
        const auto engine = text.find(
            "\n\nEngine Code    : 335544665\nEngine Message :\n"
            "violation of PRIMARY or UNIQUE KEY constraint");
        EXPECT_NE(engine, std::string::npos) << text;
        EXPECT_NE(text.find("on table \"B_LB6\"\n"), std::string::npos) << text;
        EXPECT_EQ(text.back(), '\n');
    }
}

TEST_F(FbalStatement, BlobParameterRoundTripsLongGbkText) {
    // The text grows by whole copies of one line until it passes 100000 bytes, mixing double-byte
    // characters and markup, so the round trip is checked byte for byte.
    std::string text;
    while (text.size() < 100000) text += "工程款<node name=\"2.材料款\"></node>\n";
    st->Prepare("update B_XML set xml_str=? where filename='dw'");
    st->Set(1, text);
    st->Execute();
    st->Execute("select xml_str from B_XML where filename='dw'");
    ASSERT_TRUE(st->Fetch());
    std::string back;
    EXPECT_FALSE(st->Get(1, back));
    EXPECT_EQ(back, text);
}

TEST_F(FbalStatement, TextParameterIsConvertedByTheEngine) {
    // Every parameter is set as text, and the engine converts each one. 12.34 becomes the money
    // value, and 2014-3-7 becomes a date that reads back as 2014-03-07.
    st->Prepare("insert into B_CYFKB (DM, HTJE, FKRQ) values (?, ?, ?)");
    st->Set(1, "DM-2");
    st->Set(2, "12.34");
    st->Set(3, "2014-3-7");
    st->Execute();
    st->Execute("select htje, fkrq from B_CYFKB where dm='DM-2'");
    ASSERT_TRUE(st->Fetch());
    double htje = 0;
    std::string fkrq;
    st->Get(1, htje);
    st->Get(2, fkrq);
    EXPECT_DOUBLE_EQ(htje, 12.34);
    EXPECT_EQ(fkrq, "2014-03-07");
}

TEST_F(FbalStatement, AffectedRowsCountsTheRowsAStatementChanged) {
    // Counts follow each statement in turn. The select-insert copies 2013, 2014 and 2015 for DM-2,
    // which is 3 rows. The first update matches DM-1's 2014 and DM-2's 2014 and 2015, also 3.
    // After one row is deleted, 3 remain for the final delete.
    struct Case {
        const char* sql;
        long long rows;
    } cases[] = {
        {"insert into B_CYFKB (DM, LB5) values ('DM-1', '2014')", 1},
        {"insert into B_CYFKB (DM, LB5) select 'DM-2', lb from B_LB5 where lb<'2016'", 3},
        {"update B_CYFKB set LB6='03' where LB5>'2013'", 3},
        {"update B_CYFKB set LB6='04' where LB5='1999'", 0},
        {"delete from B_CYFKB where DM='DM-2' rows 1", 1},
        {"delete from B_CYFKB where DM='DM-9'", 0},
        {"delete from B_CYFKB", 3},
    };
    for (const Case& c : cases) {
        st->Execute(c.sql);
        EXPECT_EQ(st->AffectedRows(), c.rows) << c.sql;
    }
}

TEST(FbalDate, DayNumbersMapToCalendarDates) {
    // Day 0 is 1899-12-31 and day 1 is 1900-01-01. The valid range runs from -693594 (0001-01-01)
    // to 2958464 (9999-12-31), and each case is checked in both directions.
    struct Case {
        int dayNumber;
        int year, month, day;
    };
    const Case cases[] = {
        {-693594, 1, 1, 1},
        {0, 1899, 12, 31},
        {1, 1900, 1, 1},
        {2958464, 9999, 12, 31},
    };
    for (const Case& c : cases) {
        const FBAL::Date date(c.dayNumber);
        EXPECT_EQ(date.Year(), c.year) << c.dayNumber;
        EXPECT_EQ(date.Month(), c.month) << c.dayNumber;
        EXPECT_EQ(date.Day(), c.day) << c.dayNumber;
        EXPECT_EQ(FBAL::Date(c.year, c.month, c.day).DayNumber(), c.dayNumber);
    }
}

TEST(FbalDate, InvalidDaysAreOutOfRange) {
    // A default Date sits one day before the first valid day; it is invalid, like the day after
    // the last, so its parts throw.
    EXPECT_EQ(FBAL::Date().DayNumber(), -693595);
    for (int dayNumber : {-693595, 2958465}) {
        const FBAL::Date date(dayNumber);
        EXPECT_FALSE(date.IsValid());
        EXPECT_THROW(date.Year(), FBAL::LogicException);
        EXPECT_THROW(date.Month(), FBAL::LogicException);
        EXPECT_THROW(date.Day(), FBAL::LogicException);
    }
    // 2001 is not a leap year, so February 29 is refused, while 2000 is one because it divides by
    // 400.
    EXPECT_THROW(FBAL::Date(2001, 2, 29), FBAL::LogicException);
    EXPECT_NO_THROW(FBAL::Date(2000, 2, 29));
}
