/*
 * Tests the settlement statement rpA, which fills the placeholders of rpA.htm, writes 1.htm into
 * the folder and opens it. The fixture's template shows each placeholder between T[, Z[ and R[
 * markers and "]", so between() cuts out what was put there. parseRows splits the rows into Line
 * values of ten cells each, and the tests compare those cells with SQL sums taken one amount and
 * counterparty at a time. Other tests cover row order, large totals, the delivered template and a
 * missing template.
 */
#include "report/report_qz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "db/amount.h"
#include "db/html_escape.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"
#include "report/spreadsheet.h"
#include "tests/report/report_test_support.h"
#include "tests/support/temp_program_folder.h"

using report_test::insertLine;
using report_test::readBytes;
using report_test::writeBytes;

namespace {

// A counterparty row starts with this prefix, and its name runs up to the first kSeparator.
const std::string kLineStart =
    "<tr height=29 style='mso-height-source:userset;height:21.75pt'><td height=29 class=xl33 "
    "style='height:21.75pt;border-top:none'>";
// The totals row carries its own label, so its first cell follows this prefix directly.
const std::string kTotalsStart =
    "<tr height=29 style='mso-height-source:userset;height:21.75pt'><td height=29 class=xl32 "
    "style='height:21.75pt;border-top:none'>合 计</td>";
// An amount cell: empty (">") or ` x:num="exact">shown`.
const std::string kSeparator = "</td><td class=xl34 style='border-top:none;border-left:none'";
const std::string kLineEnd = "</td></tr>";
const std::string kTotals = "合 计";

// One parsed row. An empty cell has "" as its exact number.
struct Line {
    std::string name;                  // kTotals for the totals line
    std::vector<std::string> amounts;  // the cells' exact numbers
    std::vector<std::string> shown;    // the cells' texts
};

// The statement's lines from the rows text; fails the test on any other shape.
std::vector<Line> parseRows(const std::string& rows) {
    std::vector<Line> lines;
    size_t at = 0;
    // Each row must begin with a counterparty or totals prefix. Any other text fails the test and
    // ends the parse.
    while (at < rows.size()) {
        Line line;
        if (rows.compare(at, kLineStart.size(), kLineStart) == 0) {
            at += kLineStart.size();
            size_t end = rows.find(kSeparator, at);
            if (end == std::string::npos) break;
            line.name = rows.substr(at, end - at);
            at = end;
        } else if (rows.compare(at, kTotalsStart.size(), kTotalsStart) == 0) {
            line.name = kTotals;
            at += kTotalsStart.size();
        } else {
            ADD_FAILURE() << "unexpected text: " << rows.substr(at, 80);
            break;
        }
        // Reads up to ten cells. Each cell is a separator, an optional exact number, ">" and the
        // text up to "</td>".
        for (int i = 0; i < 10; ++i) {
            if (rows.compare(at, kSeparator.size(), kSeparator) != 0) break;
            at += kSeparator.size();
            const std::string number = " x:num=\"";
            std::string exact;
            if (rows.compare(at, number.size(), number) == 0) {
                size_t quote = rows.find('"', at + number.size());
                if (quote == std::string::npos) break;
                exact = rows.substr(at + number.size(), quote - at - number.size());
                at = quote + 1;
                // The same number for the other reading, with its format of two decimals.
                const std::string other = " sdval=\"" + exact + "\" sdnum=\"1033;0;#,##0.00\"";
                EXPECT_EQ(rows.compare(at, other.size(), other), 0) << rows.substr(at, 80);
                at += other.size();
            }
            // A shape that breaks off here leaves fewer than ten cells, which the check after the
            // loop reports.
            if (rows.compare(at, 1, ">") != 0) break;
            ++at;
            // If no "</td>" follows, the text runs to the end of the rows.
            size_t end = std::min(rows.find("</td>", at), rows.size());
            line.amounts.push_back(exact);
            line.shown.push_back(rows.substr(at, end - at));
            at = end;
        }
        // Every row, totals included, must have exactly ten cells and end with kLineEnd.
        EXPECT_EQ(line.amounts.size(), 10u) << line.name;
        EXPECT_EQ(rows.compare(at, kLineEnd.size(), kLineEnd), 0) << line.name;
        at += kLineEnd.size();
        lines.push_back(line);
    }
    return lines;
}

class ReportQZTest : public ::testing::Test {
  protected:
    void SetUp() override {
        session_ = folder_.openSession();
        // A template that shows each placeholder between markers.
        writeBytes(folder_.path() + "/rpA.htm",
                   "T[<xxbb1>]\nZ[<xxz1><xxz2><xxz3><xxz4><xxz5>]\nR[<xxbb2>]\n");
    }
    void line(const std::string& month, const std::string& payee, const std::string& column,
              const std::string& amount, const std::string& side = "应付",
              const std::string& book = "总账") {
        insertLine(*session_, {{"LB5", "2014"},
                               {"LB6", month},
                               {"LB7", book},
                               {"KM1", side},
                               {"LB9", payee},
                               {column, amount}});
    }
    // Runs the statement and returns its file.
    std::string statement(const std::string& month, const std::string& side = "应付",
                          const std::string& book = "总账") {
        report_test::RecordingOpener opener(folder_.path());
        ReportQZ report(*session_);
        bool opened = report.rpA({{"LB5", "2014"}, {"LB6", month}, {"LB7", book}, {"KM1", side}},
                                 folder_.path());
        EXPECT_TRUE(opened);
        if (opened) {
            EXPECT_EQ(opener.arguments(), folder_.path() + "/1.htm\n");
        }
        return readBytes(folder_.path() + "/1.htm");
    }
    // When the marker is missing, start is npos, the search for "]" also gives npos, and the
    // result is empty.
    static std::string between(const std::string& file, const std::string& open) {
        size_t start = file.find(open);
        size_t end = file.find("]", start);
        if (start == std::string::npos || end == std::string::npos) return {};
        return file.substr(start + open.size(), end - start - open.size());
    }
    // Only the R[ part is parsed; the title and wording are checked through between() directly.
    std::vector<Line> lines(const std::string& month, const std::string& side = "应付") {
        std::string file = statement(month, side);
        // Rows close with "]", which no name here contains.
        return parseRows(between(file, "R["));
    }

    TempProgramFolder folder_;
    std::unique_ptr<SQLTools> session_;
};

TEST_F(ReportQZTest, OpeningBalanceAndMonthsUpToTheChosenOne) {
    line("00", "乙方", "SNYE", "100");
    for (const char* month : {"01", "02", "03"}) line(month, "乙方", "XZYFK", "10");
    line("04", "乙方", "XZYFK", "10");  // after the chosen month

    std::vector<Line> result = lines("03");
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].name, "乙方");
    // The cells are contract, settled, opening, due for the year, opening plus due, due in the
    // month, paid for the year, paid in the month, balance and the last amount. Here that gives
    // 100 opening, 30 due and 130.00, and 10 due in month 03; month 04 is excluded.
    EXPECT_EQ(result[0].amounts, (std::vector<std::string>{
                                     "0.000000", "0.000000", "100.000000", "30.000000", "130.00",
                                     "10.000000", "0.000000", "0.000000", "0.000000", "0.000000"}));
    EXPECT_EQ(result[1].name, kTotals);
    EXPECT_EQ(result[1].amounts, result[0].amounts);
    // Shown as a bookkeeper reads amounts: two decimals, zero included.
    EXPECT_EQ(result[0].shown,
              (std::vector<std::string>{"0.00", "0.00", "100.00", "30.00", "130.00", "10.00",
                                        "0.00", "0.00", "0.00", "0.00"}));
}

TEST_F(ReportQZTest, LargeAmountsAreShownWithThousandsSeparators) {
    line("01", "乙方", "XZYFK", "1234567.5");
    line("02", "乙方", "XZFK", "-20000");
    std::vector<Line> result = lines("03");
    ASSERT_EQ(result.size(), 2u);
    // The fifth cell is opening plus due, so it shows the same 1,234,567.50.
    EXPECT_EQ(result[0].amounts[3], "1234567.500000");
    EXPECT_EQ(result[0].shown[3], "1,234,567.50");
    EXPECT_EQ(result[0].shown[4], "1,234,567.50");
    EXPECT_EQ(result[0].shown[6], "-20,000.00");
}

TEST_F(ReportQZTest, CounterpartyOrderAndTotalsOfLinesWithoutOne) {
    for (const char* name : {"乙方", "北京(分部)x", "A公司股份有限公司", "中建公司", "x，y公司"})
        line("01", name, "XZFK", "1");
    line("02", "", "XZFK", "5");        // no counterparty: only in the totals
    line("05", "五月方", "XZFK", "7");  // after the month: neither listed nor counted

    std::vector<Line> result = lines("03");
    std::vector<std::string> names;
    for (const auto& l : result) names.push_back(l.name);
    // Over 16 bytes, and 8 bytes without a bracket or comma, come first; 4 bytes and the
    // punctuated ones after, each group in the query's (byte) order.
    EXPECT_EQ(names, (std::vector<std::string>{"A公司股份有限公司", "中建公司", "x，y公司",
                                               "北京(分部)x", "乙方", kTotals}));
    EXPECT_EQ(result.back().amounts[6], "10.000000");  // paid in the year up to the month
    EXPECT_EQ(result.back().amounts[7], "0.000000");   // paid in month 03
}

TEST_F(ReportQZTest, TitleAndWordingBySide) {
    line("03", "<乙&方>", "HTJE", "1", "应收", "X");
    std::string file = statement("03", "应收", "X");
    EXPECT_EQ(between(file, "T["), "2014  03  X  应收");
    EXPECT_EQ(between(file, "Z["), "收付收收收");
    EXPECT_NE(file.find(kLineStart + "&lt;乙&amp;方&gt;" + kSeparator +
                        " x:num=\"1.000000\" sdval=\"1.000000\" sdnum=\"1033;0;#,##0.00\">1.00"),
              std::string::npos);
    EXPECT_EQ(between(statement("03", "应付", "X"), "Z["), "付收付付付");
    EXPECT_EQ(file.back(), '\0');
}

TEST_F(ReportQZTest, SameAmountsAsOneQueryPerCounterpartyAndAmount) {
    std::mt19937 random(20140307);
    const std::vector<std::string> payees = {
        "",   "乙方",    "A公司股份有限公司", "北京(分部)x", "O'Neil", "中建八局第一建设有限公司",
        "甲", "只在年末"};
    const char* columns[] = {"HTJE", "JSJE", "SNYE", "XZYFK", "XZFK", "QMYE", "SFJE"};
    for (int i = 0; i < 300; ++i) {
        std::string payee = payees[random() % payees.size()];
        // The fixed seed makes the 300 lines the same on every run. "只在年末" gets only months 11 or
        // 12, and the others get months 00 to 12.
        int month = payee == "只在年末" ? 11 + random() % 2 : random() % 13;
        FieldMap fields = {{"LB5", random() % 10 ? "2014" : "2013"},
                           {"LB6", (month < 10 ? "0" : "") + std::to_string(month)},
                           {"LB7", random() % 5 ? "总账" : "分账"},
                           {"KM1", random() % 3 ? "应付" : "应收"},
                           {"LB9", payee}};
        // About a quarter of the columns are left NULL. The others range from -50000 to 150000
        // with two decimals from 10 to 99.
        for (const char* column : columns)
            if (random() % 4)  // else NULL
                fields[column] = std::to_string(static_cast<int>(random() % 200001) - 50000) + "." +
                                 std::to_string(10 + random() % 90);
        insertLine(*session_, fields);
    }

    for (const std::string side : {"应付", "应收"}) {
        for (const std::string month : {"01", "06", "10", "12"}) {
            std::vector<Line> result = lines(month, side);
            std::map<std::string, std::vector<std::string>> shown;
            for (const auto& l : result) shown[l.name] = l.amounts;

            // The queries of a line, one per amount.
            std::string base = " where lb5='2014' and lb7='总账' and km1=" + sqlQuote(side);
            auto expected = [&](const std::string& w) {
                auto q = [&](const std::string& sql) { return session_->queryValue(sql); };
                std::vector<std::string> a;
                a.push_back(q("select sum(htje) from B_CYFKB" + w + " and LB6<='" + month + "'"));
                a.push_back(q("select sum(jsje) from B_CYFKB" + w + " and LB6<='" + month + "'"));
                a.push_back(q("select sum(snye) from B_CYFKB" + w + " and LB6='00'"));
                a.push_back(q("select sum(xzyfk) from B_CYFKB" + w + " and LB6>'00' and LB6<='" +
                              month + "'"));
                // The fifth cell is computed from the opening and due sums, not queried, and is
                // written with two decimals like "130.00".
                a.push_back(formatAmount(parseAmount(a[2]) + parseAmount(a[3])));
                a.push_back(q("select sum(xzyfk) from B_CYFKB" + w + " and LB6='" + month + "'"));
                a.push_back(q("select sum(xzfk) from B_CYFKB" + w + " and LB6>'00' and LB6<='" +
                              month + "'"));
                a.push_back(q("select sum(xzfk) from B_CYFKB" + w + " and LB6='" + month + "'"));
                a.push_back(q("select sum(qmye) from B_CYFKB" + w + " and LB6<='" + month + "'"));
                a.push_back(q("select sum(sfje) from B_CYFKB" + w + " and LB6<='" + month + "'"));
                return a;
            };
            // Lists the distinct counterparties that have lines up to the month, in the query's
            // order.
            TextList listed = session_->queryDistinct("select distinct lb9 from B_CYFKB" + base +
                                                      " and LB6<='" + month + "' order by lb9");
            ASSERT_FALSE(listed.empty());
            // The first name in order is dropped, expecting it to be the empty name of lines
            // without a counterparty, which appear only in the totals.
            listed.erase(listed.begin());
            ASSERT_EQ(result.size(), listed.size() + 1) << side << month;
            for (const auto& name : listed) {
                // Row names are HTML-escaped, so the lookup escapes the database name the same
                // way.
                auto it = shown.find(htmlEscape(name));
                ASSERT_NE(it, shown.end()) << name;
                EXPECT_EQ(it->second, expected(base + " and lb9=" + sqlQuote(name)))
                    << side << " " << month << " " << name;
            }
            EXPECT_EQ(shown[kTotals], expected(base)) << side << " " << month;
            // The months compare as two-digit text, so "12" >= "11" while "10" is less.
            EXPECT_EQ(shown.count("只在年末"), month >= "11" ? 1u : 0u);
        }
    }
}

// Sums the grouped rows cannot carry exactly (from 1e13 on) and a period without lines
// take the totals from the engine: they equal its sums over the period's lines.
TEST_F(ReportQZTest, TotalsBeyondExactGroupSumsAndOfAnEmptyPeriod) {
    line("01", "甲方", "HTJE", "40000000000000.01");
    line("02", "乙方", "HTJE", "30000000000000.02");
    line("02", "", "HTJE", "0.05");
    line("01", "甲方", "XZFK", "0.07");

    struct Case {
        const char* side;
        size_t counterparties;
    } cases[] = {{"应付", 2}, {"应收", 0}};
    for (const Case& c : cases) {
        std::vector<Line> result = lines("03", c.side);
        ASSERT_EQ(result.size(), c.counterparties + 1) << c.side;
        const Line& totals = result.back();
        ASSERT_EQ(totals.name, kTotals);
        const std::string w =
            " from B_CYFKB where lb5='2014' and lb7='总账' and km1=" + sqlQuote(c.side) +
            " and lb6";
        // The payable side has two counterparties, and the receivable side has none but still gets
        // a totals row. In both cases the totals must equal the engine's sums over the period.
        EXPECT_EQ(totals.amounts[0], session_->queryValue("select sum(htje)" + w + "<='03'"))
            << c.side;
        EXPECT_EQ(totals.amounts[6],
                  session_->queryValue("select sum(xzfk)" + w + ">'00' and lb6<='03'"))
            << c.side;
    }
}

TEST_F(ReportQZTest, DeliveredTemplateIsFilledCompletely) {
    std::filesystem::copy_file(report_test::deliveredFolder() + "/rpA.htm",
                               folder_.path() + "/rpA.htm",
                               std::filesystem::copy_options::overwrite_existing);
    line("03", "乙方", "XZYFK", "10");
    std::string file = statement("03");
    EXPECT_EQ(file.find("<xx"), std::string::npos);
    EXPECT_NE(file.find("charset=gb2312"), std::string::npos);
    EXPECT_NE(file.find("应付款结算情况表"), std::string::npos);
    EXPECT_NE(file.find("2014  03  总账  应付"), std::string::npos);
    EXPECT_NE(file.find(kLineStart + "乙方" + kSeparator), std::string::npos);
    EXPECT_NE(file.find(kTotalsStart), std::string::npos);
    // The 23 characters are the 22 of the closing tags plus the zero byte that ends the file.
    EXPECT_EQ(file.substr(file.size() - 23), std::string("</table></body></html>") + '\0');
}

TEST_F(ReportQZTest, MissingTemplateGivesOnlyTheZeroByte) {
    std::filesystem::remove(folder_.path() + "/rpA.htm");
    line("03", "乙方", "XZYFK", "10");
    // Without a template, the statement still writes and opens 1.htm, holding only the zero byte.
    EXPECT_EQ(statement("03"), std::string(1, '\0'));
}

}  // namespace
