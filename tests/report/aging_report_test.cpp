/*
 * Tests the ageing report from edge parsing up to the finished page. Edge text becomes a rising
 * list of month limits, and each limit yields a caption and the bucket an age falls into. The
 * fixture inserts ledger lines of one year, book, side and counterparty into a temporary database.
 * buildAgingTable then gives each counterparty its balance, bucket amounts and advance in
 * hundredths, with the oldest amounts counted as paid first. ReportQZ turns the same table into an
 * HTML page and into a file made from a template, which it opens with the recording opener.
 */
#include "report/aging_report.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/sql_tools.h"
#include "report/report_qz.h"
#include "tests/report/report_test_support.h"
#include "tests/support/temp_program_folder.h"

using report_test::insertLine;
using report_test::readBytes;
using report_test::writeBytes;

namespace {

using Hundredths = std::vector<long long>;

TEST(AgingEdgesTest, RisingPositiveWholeNumbersOnly) {
    struct Case {
        std::string text;
        bool valid;
        AgingEdges edges;
    } cases[] = {
        {"", true, {1, 3, 6, 12}}, {"1,3,6,12", true, {1, 3, 6, 12}},
        {"2,4", true, {2, 4}},     {"12", true, {12}},
        {"3,1", false, {}},        {"1,1", false, {}},
        {"0,3", false, {}},        {"-1,3", false, {}},
        {"1,,3", false, {}},       {"1,3,", false, {}},
        {"1.5,3", false, {}},      {" 1,3", false, {}},
        {"a", false, {}},          {"1;3", false, {}},
        {"1,1000", false, {}},
    };
    for (const auto& c : cases) {
        // Each parse starts from a non-empty value, so equality with the case shows the output is
        // always overwritten, and emptied on refusal.
        AgingEdges edges{99};
        EXPECT_EQ(parseAgingEdges(c.text, edges), c.valid) << c.text;
        EXPECT_EQ(edges, c.edges) << c.text;
    }
}

TEST(AgingEdgesTest, CaptionsAndBucketsFollowTheEdges) {
    const AgingEdges edges{1, 3, 6, 12};
    EXPECT_EQ(agingCaptions(edges),
              (TextList{"1个月内", "1-3个月", "3-6个月", "6-12个月", "12个月以上"}));
    // Bucket i takes ages below edge i and from edge i-1 up. With edges 1,3,6,12, age 3 goes to
    // bucket 2 (3-6) and every age from 12 up goes to the last bucket.
    const std::pair<int, size_t> ages[] = {{0, 0}, {1, 1},  {2, 1},  {3, 2}, {5, 2},
                                           {6, 3}, {11, 3}, {12, 4}, {40, 4}};
    for (const auto& [age, bucket] : ages) EXPECT_EQ(agingBucket(edges, age), bucket) << age;
}

class AgingReportTest : public ::testing::Test {
  protected:
    void SetUp() override { session_ = folder_.openSession(); }

    // One line of year 2014, book 总账 with the given amounts (column, value pairs).
    void line(const std::string& month, const std::string& payee, FieldMap amounts,
              const std::string& side = "应付", const std::string& book = "总账",
              const std::string& year = "2014") {
        // The fixed keys are written after the given amounts, so they override any amount that
        // uses the same key.
        amounts["LB5"] = year;
        amounts["LB6"] = month;
        amounts["LB7"] = book;
        amounts["KM1"] = side;
        amounts["LB9"] = payee;
        insertLine(*session_, amounts);
    }
    // The example: balance 260 as of month 05.
    void exampleLines(const std::string& payee) {
        // Due 100+50+200+30 = 380 less 120 paid leaves 260, which is also the sum of the QMYE
        // values 100+50+80+30.
        line("00", payee, {{"SNYE", "100"}, {"QMYE", "100"}});
        line("01", payee, {{"XZYFK", "50"}, {"QMYE", "50"}});
        line("03", payee, {{"XZYFK", "200"}, {"XZFK", "120"}, {"QMYE", "80"}});
        line("05", payee, {{"XZYFK", "30"}, {"QMYE", "30"}});
    }
    FieldMap fields(const std::string& asOf, const std::string& edges = "",
                    const std::string& payee = "") {
        return {{"LB5", "2014"}, {"LB6", asOf},  {"LB7", "总账"},
                {"KM1", "应付"}, {"LB9", payee}, {"ZL", edges}};
    }
    // A failed build is recorded but the test goes on with the empty table, so later checks report
    // what is missing.
    AgingTable table(const FieldMap& f) {
        AgingTable result;
        std::string message;
        EXPECT_TRUE(buildAgingTable(*session_, f, result, message)) << message;
        EXPECT_EQ(message, "");
        return result;
    }
    const AgingRow* rowOf(const AgingTable& t, const std::string& name) {
        for (const auto& row : t.rows)
            if (row.name == name) return &row;
        return nullptr;
    }

    TempProgramFolder folder_;
    std::unique_ptr<SQLTools> session_;
};

TEST_F(AgingReportTest, ExampleTakesTheOldestAmountsAsPaidFirst) {
    exampleLines("A");
    AgingTable t = table(fields("05"));
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0].name, "A");
    EXPECT_EQ(t.rows[0].aged.balance, 26000);
    // The 120 paid clears the 100 opening and 20 of month 01, which leaves 30 of 01 (age 4, 3-6),
    // 200 of 03 (age 2, 1-3) and 30 of 05 (age 0), in hundredths.
    EXPECT_EQ(t.rows[0].aged.buckets, (Hundredths{3000, 20000, 3000, 0, 0}));
    EXPECT_EQ(t.rows[0].aged.advance, 0);
    EXPECT_EQ(t.advanceCaption, "预付");
}

// Each rule on a counterparty of its own, as of month 05 with the default edges.
TEST_F(AgingReportTest, ZeroNegativeAndOpeningOnlyBalances) {
    // "零" ends at zero and gets no row. "预" ends below zero and shows only an advance. "旧" has
    // only an opening balance.
    exampleLines("A");
    line("00", "零", {{"SNYE", "100"}, {"QMYE", "100"}});
    line("02", "零", {{"XZFK", "100"}, {"QMYE", "-100"}});
    line("02", "预", {{"XZFK", "45.5"}, {"QMYE", "-45.5"}});
    line("00", "旧", {{"SNYE", "70"}, {"QMYE", "70"}});
    // Beyond the as-of month, another year, book or side: none of them counts.
    line("06", "A", {{"XZYFK", "1000"}, {"QMYE", "1000"}});
    line("05", "A", {{"XZYFK", "1000"}, {"QMYE", "1000"}}, "应收");
    line("05", "A", {{"XZYFK", "1000"}, {"QMYE", "1000"}}, "应付", "分账");
    line("05", "A", {{"XZYFK", "1000"}, {"QMYE", "1000"}}, "应付", "总账", "2013");
    // A line without a counterparty is no row.
    line("05", "", {{"XZYFK", "9"}, {"QMYE", "9"}});

    AgingTable t = table(fields("05"));
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(rowOf(t, "零"), nullptr);
    EXPECT_EQ(rowOf(t, "A")->aged.buckets, (Hundredths{3000, 20000, 3000, 0, 0}));
    const AgingRow* advance = rowOf(t, "预");
    ASSERT_NE(advance, nullptr);
    EXPECT_EQ(advance->aged.balance, -4550);
    EXPECT_EQ(advance->aged.advance, 4550);
    EXPECT_EQ(advance->aged.buckets, (Hundredths{0, 0, 0, 0, 0}));
    const AgingRow* opening = rowOf(t, "旧");
    ASSERT_NE(opening, nullptr);
    // The opening 70 has age 5 as of month 05 and falls in the 3-6 bucket.
    EXPECT_EQ(opening->aged.buckets, (Hundredths{0, 0, 7000, 0, 0}));  // as old as month 05
    // Descending balance; totals over the rows shown.
    EXPECT_EQ(t.rows[0].name, "A");
    EXPECT_EQ(t.rows[1].name, "旧");
    EXPECT_EQ(t.rows[2].name, "预");
    // The 9 on the line without a counterparty is left out of the totals, because it belongs to no
    // row.
    EXPECT_EQ(t.totals.balance, 26000 + 7000 - 4550);
    EXPECT_EQ(t.totals.buckets, (Hundredths{3000, 20000, 10000, 0, 0}));
    EXPECT_EQ(t.totals.advance, 4550);
}

TEST_F(AgingReportTest, OneCounterpartyAndCustomEdges) {
    exampleLines("A");
    exampleLines("B");
    // Month 12 is the as-of month here, so this 5 has age 0. B's lines are excluded by the
    // counterparty filter.
    line("12", "A", {{"XZYFK", "5"}, {"QMYE", "5"}});
    AgingTable t = table(fields("12", "2,4,11", "A"));
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0].name, "A");
    EXPECT_EQ(t.captions, (TextList{"2个月内", "2-4个月", "4-11个月", "11个月以上"}));
    // 5 of month 12 (age 0), 30 of 05 (7), 200 of 03 (9), 30 of 01 (11).
    EXPECT_EQ(t.rows[0].aged.buckets, (Hundredths{500, 0, 23000, 3000}));
}

// An empty book, month 13, a side other than the two known ones, falling edges and non-numeric
// edges each make buildAgingTable return false with a message and no rows.
TEST_F(AgingReportTest, MissingFieldOrBadEdgesAnswerFalseWithAMessage) {
    exampleLines("A");
    FieldMap noBook = fields("05");
    noBook["LB7"] = "";
    FieldMap badMonth = fields("13");
    FieldMap badSide = fields("05");
    badSide["KM1"] = "其他";
    for (const FieldMap& f : {noBook, badMonth, badSide, fields("05", "6,3"), fields("05", "x")}) {
        AgingTable t;
        std::string message;
        EXPECT_FALSE(buildAgingTable(*session_, f, t, message)) << fieldOf(f, "ZL");
        EXPECT_FALSE(message.empty());
        EXPECT_TRUE(t.rows.empty());
    }
}

// C's 1,234,567.80 plus A&B's 260.00 gives the 1,234,827.80 checked in the total row.
TEST_F(AgingReportTest, PageTableAndExportShowTheAmounts) {
    exampleLines("A&B");
    line("05", "C", {{"XZYFK", "1234567.8"}, {"QMYE", "1234567.8"}});
    ReportQZ report(*session_);
    std::string html, message;
    ASSERT_TRUE(report.aging(fields("05"), html, message));
    // Larger balance first, names escaped, zero amounts blank, grouped thousands.
    const std::string c =
        "<tr><td>C</td><td align=right nowrap>1,234,567.80</td>"
        "<td align=right nowrap>1,234,567.80</td>";
    const std::string a =
        "<tr><td>A&amp;B</td><td align=right nowrap>260.00</td>"
        "<td align=right nowrap>30.00</td><td align=right nowrap>200.00</td>"
        "<td align=right nowrap>30.00</td><td align=right nowrap>&nbsp;</td>";
    ASSERT_NE(html.find(c), std::string::npos) << html;
    ASSERT_NE(html.find(a), std::string::npos) << html;
    EXPECT_LT(html.find(c), html.find(a));
    EXPECT_NE(html.find("<th nowrap>12个月以上</th><th nowrap>预付</th>"), std::string::npos);
    EXPECT_NE(html.find("<tr class=total><td>合 计</td><td align=right nowrap>1,234,827.80</td>"),
              std::string::npos);

    // The export starts from mb.htm, so the written file begins with this marker followed by the
    // table body.
    writeBytes(folder_.path() + "/mb.htm", "TEMPLATE|");
    report_test::RecordingOpener opener(folder_.path());
    ASSERT_TRUE(report.agingExport(fields("05"), folder_.path(), message));
    // The opener records the path of the generated 1.htm as its argument, followed by a newline.
    EXPECT_EQ(opener.arguments(), folder_.path() + "/1.htm\n");
    const std::string file = readBytes(folder_.path() + "/1.htm");
    EXPECT_EQ(file.rfind("TEMPLATE|<TBODY>", 0), 0u);
    EXPECT_NE(file.find("<TD class=xl26>A&amp;B</TD><TD class=xl28 align=right x:num>260.00</TD>"),
              std::string::npos);
}

}  // namespace
