/*
 * Tests the detail query (select) and summary (sum) of QzFk against eight seeded lines. Each test
 * builds its own bean on the fixture's session and checks three things: the statement it records
 * in lastStatement, the number of rendered rows and the captions or totals in the returned HTML.
 * Refused queries must leave no statement behind and show only a message.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/sql_tools.h"
#include "ledger/qzfk.h"
#include "tests/report/report_test_support.h"
#include "tests/support/temp_program_folder.h"

using report_test::countOf;
using report_test::insertLine;

namespace {

// The fixed prefix of every detail statement; the expected criteria and " order by lb6,lb9" are
// appended to it.
const std::string kColumns =
    "select lb5,lb6,lb7,km1,km2,lb9,lb8,dw1,dw2,lb1,lb2,lb3,lb4,HTJE,JSJE,SNYE,XZYFK,XZFK,"
    "QMYE,FKRQ,FKZL,SFJE,SH,BZ from B_CYFKB where ";
// The sum columns of a summary statement, which sit between the group columns and " from".
const std::string kSums =
    ",sum(HTJE),sum(JSJE),sum(SNYE),sum(XZYFK),sum(XZFK),sum(QMYE),sum(SFJE) ";

class DetailQueryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        session_ = folder_.openSession();
        // Each line differs from the others in one criterion: six are 2014 应付, one of them the
        // opening month 00 and one with a quoted payee; one is 应收 and one is of 2013.
        struct Line {
            const char *year, *month, *side, *payee, *project, *amount;
        } lines[] = {
            {"2014", "00", "应付", "乙方", "工程一", "100"},
            {"2014", "03", "应付", "乙方", "工程一", "10"},
            {"2014", "05", "应付", "乙方", "工程二", "20"},
            {"2014", "05", "应付", "甲方", "工程一", "30"},
            {"2014", "06", "应付", "乙方", "工程一", "40"},
            {"2014", "02", "应付", "O'Brien", "工程一", "50"},
            {"2014", "03", "应收", "丙方", "工程一", "60"},
            {"2013", "03", "应付", "乙方", "工程一", "70"},
        };
        for (const auto& l : lines)
            insertLine(*session_, {{"LB5", l.year},
                                   {"LB6", l.month},
                                   {"LB7", "总账"},
                                   {"KM1", l.side},
                                   {"LB9", l.payee},
                                   {"LB8", l.project},
                                   {"LB1", "类一"},
                                   {"XZYFK", l.amount}});
    }

    TempProgramFolder folder_;
    std::unique_ptr<SQLTools> session_;
};

// Counts the rows marked " id=tdt ", so an expected count of 0 means no data row was rendered.
size_t rows(const std::string& html) {
    return countOf(html, " id=tdt ");
}

TEST_F(DetailQueryTest, SelectStatementsAndCaptionSets) {
    struct Case {
        FieldMap fields;
        std::string where;
        size_t rows;
        std::string caption;  // the counterparty's caption of the chosen set
    } cases[] = {
        {{{"LB5", "2014"}, {"KM1", "应付"}}, "LB5='2014' and KM1='应付'", 6, "收款方"},
        {{{"LB5", "2014"}, {"KM1", "应收"}, {"LB6", ""}}, "LB5='2014' and KM1='应收'", 1, "付款方"},
        // Month and months-up-to both apply.
        {{{"LB5", "2014"}, {"LB6", "03"}, {"YF", "06"}, {"KM1", "应付"}},
         "LB5='2014' and LB6='03' and LB6<='06' and KM1='应付'",
         1,
         "收款方"},
        // Criteria in their fixed order; a quote in a value stays a value.
        {{{"LB9", "O'Brien"}, {"LB1", "类一"}, {"KM1", "应付"}, {"LB8", "工程一"}},
         "LB1='类一' and LB8='工程一' and LB9='O''Brien' and KM1='应付'",
         1,
         "收款方"},
    };
    // The third case matches only the 2014 03 应付 line of 10. Empty criteria such as LB6 "" add
    // nothing to the where clause.
    for (const auto& c : cases) {
        QzFk bean(*session_, folder_.path());
        std::string html = bean.select(c.fields);
        EXPECT_EQ(bean.lastStatement(), kColumns + c.where + " order by lb6,lb9");
        EXPECT_EQ(rows(html), c.rows) << c.where;
        EXPECT_NE(html.find("<font color=#555555>" + c.caption + "</font>"), std::string::npos)
            << c.where;
    }
}

TEST_F(DetailQueryTest, SelectOrdersByMonthThenCounterparty) {
    QzFk bean(*session_, folder_.path());
    std::string html = bean.select({{"LB5", "2014"}, {"KM1", "应付"}, {"LB8", "工程一"}});
    // 00 乙方, 02 O'Brien, 03 乙方, 05 甲方, 06 乙方 ("甲" sorts before "乙" in GBK).
    size_t opening = html.find("&nbsp;乙方");
    // The quote in O'Brien comes back HTML-escaped as &#39;.
    size_t quoted = html.find("&nbsp;O&#39;Brien");
    size_t may = html.find("&nbsp;甲方");
    ASSERT_NE(opening, std::string::npos);
    EXPECT_LT(opening, quoted);
    EXPECT_LT(quoted, may);
    EXPECT_EQ(rows(html), 5u);
}

// The empty HZTJ2 is skipped, so the groups are (payee, month) over the six 2014 应付 lines: six
// rows.
TEST_F(DetailQueryTest, SummaryGroupsByTheChosenColumns) {
    QzFk bean(*session_, folder_.path());
    std::string html = bean.sum(
        {{"LB5", "2014"}, {"KM1", "应付"}, {"HZTJ", "LB9"}, {"HZTJ2", ""}, {"HZTJ3", "LB6"}});
    EXPECT_EQ(bean.lastStatement(),
              "select LB9,LB6" + kSums +
                  " from B_CYFKB where LB5='2014' and KM1='应付' group by LB9,LB6 order by "
                  "LB9,LB6");
    EXPECT_EQ(rows(html), 6u);
    // The sum columns carry the captions of the summed columns; the totals add up.
    EXPECT_NE(html.find("<font color=#555555>新增_应付款</font>"), std::string::npos);
    // 250.00 is 100+10+20+30+40+50, the XZYFK total of those six lines.
    EXPECT_NE(html.find("'>250.00</td>\n"), std::string::npos);

    // HZTJ4 alone still becomes the second group column, after DW1.
    bean.sum({{"LB5", "2014"}, {"KM1", "应收"}, {"HZTJ", "DW1"}, {"HZTJ4", "LB4"}});
    EXPECT_EQ(bean.lastStatement(),
              "select DW1,LB4" + kSums +
                  " from B_CYFKB where LB5='2014' and KM1='应收' group by DW1,LB4 order by "
                  "DW1,LB4");
}

// Cases in order: no criteria, only empty ones, a summary without a year, without a group column,
// with the first group slot empty, with a non-column text, with DM, and with a lower-case column
// name.
TEST_F(DetailQueryTest, RefusedQueriesShowAMessageAndKeepNoStatement) {
    struct Case {
        bool summary;
        FieldMap fields;
    } cases[] = {
        {false, {}},
        {false, {{"LB5", ""}, {"KM1", ""}}},
        {true, {{"HZTJ", "LB9"}}},
        {true, {{"LB5", "2014"}}},
        {true, {{"LB5", "2014"}, {"HZTJ", ""}, {"HZTJ2", "LB9"}}},
        {true, {{"LB5", "2014"}, {"HZTJ", "LB9 from B_CYFKB;--"}}},
        {true, {{"LB5", "2014"}, {"HZTJ", "LB9"}, {"HZTJ3", "DM"}}},
        {true, {{"LB5", "2014"}, {"HZTJ", "lb9"}}},
    };
    for (const auto& c : cases) {
        QzFk bean(*session_, folder_.path());
        // A successful select first, so that the empty lastStatement shows the refusal cleared it.
        bean.select({{"LB5", "2014"}});  // a statement from before must not survive
        std::string html = c.summary ? bean.sum(c.fields) : bean.select(c.fields);
        EXPECT_EQ(bean.lastStatement(), "");
        EXPECT_EQ(rows(html), 0u);
        EXPECT_NE(html.find("<center>"), std::string::npos);
        // The refusal message does not echo the table name or the statement.
        EXPECT_EQ(html.find("B_CYFKB"), std::string::npos);
    }
}

// The fields as the detail route leaves them: the month moved into YF becomes LB6<='05', and the
// emptied criteria drop out.
TEST_F(DetailQueryTest, EntryPageDetailUpToTheMonthOfOneProject) {
    // The entry page's fields after the detail route moved the month to YF.
    FieldMap entry = {{"LB5", "2014"}, {"LB6", "05"},   {"LB7", "总账"}, {"LB8", "工程一"},
                      {"LB9", "乙方"}, {"KM1", "应付"}, {"LB1", "类一"}, {"KM2", "工程款"},
                      {"DW1", "总部"}, {"XZYFK", "99"}};
    entry["YF"] = entry["LB6"];
    for (const char* key : {"LB6", "LB1", "LB2", "LB3", "LB4", "DW1", "DW2", "KM2"})
        entry[key] = "";
    QzFk bean(*session_, folder_.path());
    std::string html = bean.select(entry);
    EXPECT_EQ(bean.lastStatement(),
              kColumns +
                  "LB5='2014' and LB6<='05' and LB7='总账' and LB8='工程一' and LB9='乙方' and "
                  "KM1='应付' order by lb6,lb9");
    // Months 00 and 03 of the project; not 05 of another project nor 06.
    EXPECT_EQ(rows(html), 2u);
    // 110.00 is 100 from month 00 plus 10 from month 03. The 99 typed on the page is no criterion.
    EXPECT_NE(html.find("'>110.00</td>\n"), std::string::npos);
}

}  // namespace
