/*
 * Checks the HTML grid that buildResultGrid makes from a query over T_GRID, whose B_DATA_DIC rows
 * set each column's caption and how its cells are formatted and totalled. Each test fills the
 * table through addRow, renders it with grid, and pulls pieces back out with the regex helpers
 * rowCells, totals and headerWidths. Those helpers only match the exact spacing the grid writes.
 * The cases cover an empty result, formatting by type, the spacer that appears from twelve rows,
 * column widths, a caller-given column list and a query the engine rejects.
 */
#include "report/result_grid.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "db/sql_tools.h"
#include "tests/report/report_test_support.h"
#include "tests/support/temp_program_folder.h"

using report_test::countOf;

namespace {

// A table of its own with dictionary rows under "T_GRID": N, A and FKZL are "num", C and
// C2, C3 "char", D "date", U has no dictionary row.
class ResultGridTest : public ::testing::Test {
  protected:
    // Each test gets a fresh program folder and session, so neither the table nor its dictionary
    // rows carry over between tests.
    void SetUp() override {
        session_ = folder_.openSession();
        ASSERT_TRUE(session_->executeSql(
            "create table T_GRID (K integer, N numeric(18,3), A varchar(200), C varchar(200),"
            " C2 varchar(200), C3 varchar(200), D date, U varchar(200), FKZL numeric(18,2))"));
        // The caption 名称<1> checks that the header escapes markup, as the 名称&lt;1&gt; in the
        // empty-result test shows.
        const char* rows[][3] = {{"N", "合同金额", "num"}, {"A", "", "num"},
                                 {"C", "名称<1>", "char"}, {"C2", "", "char"},
                                 {"C3", "", "char"},       {"D", "日期", "date"},
                                 {"FKZL", "折扣", "num"}};
        for (auto& row : rows)
            ASSERT_TRUE(session_->executeSql(std::string("insert into B_DATA_DIC values "
                                                         "('T_GRID','") +
                                             row[0] + "','" + row[1] + "','" + row[2] + "')"));
    }
    void addRow(int k, const std::string& columns, const std::string& values) {
        ASSERT_TRUE(session_->executeSql("insert into T_GRID (K," + columns + ") values (" +
                                         std::to_string(k) + "," + values + ")"));
    }
    // columns stays empty unless a test names the result's columns itself.
    std::string grid(const std::string& query, const std::string& columns = "") {
        return buildResultGrid(*session_, query, "T_GRID", columns);
    }

    TempProgramFolder folder_;
    std::unique_ptr<SQLTools> session_;
};

struct Cell {
    std::string align;
    std::string text;
};

// Data cells of the row with index `ln`.
std::vector<Cell> rowCells(const std::string& html, int ln) {
    std::vector<Cell> cells;
    // The pattern needs the row index on the cell and the whole cell on one line, so cells of
    // other rows and of the totals row, which has no ln attribute, are never picked up.
    std::regex cell("<td ln=" + std::to_string(ln) +
                    " width=[0-9]+ align=(right|left) nowrap>([^\n]*)</td>\n");
    for (std::sregex_iterator it(html.begin(), html.end(), cell), end; it != end; ++it)
        cells.push_back({(*it)[1], (*it)[2]});
    return cells;
}

// Texts of the totals row.
std::vector<std::string> totals(const std::string& html) {
    std::vector<std::string> texts;
    // Totals cells are told apart from data cells by the quoted width that only they carry.
    std::regex cell("<td align=right nowrap width='[0-9]+'>([^\n]*)</td>\n");
    for (std::sregex_iterator it(html.begin(), html.end(), cell), end; it != end; ++it)
        texts.push_back((*it)[1]);
    return texts;
}

// Pixel widths of the header cells.
std::vector<int> headerWidths(const std::string& html) {
    std::vector<int> widths;
    // The two blanks before height appear only in data-column headers; the number column's header
    // has one blank, so it is left out of the widths.
    std::regex cell("<td width=([0-9]+)  height=25 nowrap>");
    for (std::sregex_iterator it(html.begin(), html.end(), cell), end; it != end; ++it)
        widths.push_back(std::stoi((*it)[1]));
    return widths;
}

TEST_F(ResultGridTest, EmptyResultIsTheWholeFrameWithCaptionWidths) {
    // "1.合同金额" is 10 bytes and "2.名称<1>" 9: 70 + 63 pixels, stretched to 680.
    std::string expected =
        "<div id=main style='OVERFLOW: auto;'><table border=0>\n"
        "<tr><td><table border=1 cellspacing=0 cellpadding=0 bordercolordark=#ffffff "
        "bordercolor=#d1d1d1 width=100%>\n"
        "<tr bgColor=#f1f1f1  align=center><td width=50 height=25 nowrap><b><font "
        "color=#555555>序号</font></b></td>\n"
        "<td width=357  height=25 nowrap><b><font color=#555555>合同金额</font></b></td>\n"
        "<td width=322  height=25 nowrap><b><font color=#555555>名称&lt;1&gt;</font></b></td>\n"
        "</tr></table></td></tr>\n<tr><td colspan=4><div id=child style='overflow: auto'>"
        "<table border=1 border=1 cellpadding=0 cellspacing=0 bordercolordark=#ffffff "
        "bordercolor=#909090>"
        "<tr><td width=50 height=25 align=center nowrap>合 计</td>"
        "<td align=right nowrap width='357'>&nbsp;</td>\n"
        "<td align=right nowrap width='322'>&nbsp;</td>\n"
        "</tr>\n</table></div></td></tr></table></div>\n";
    // The expected text is the grid's whole output byte for byte, so any change of spacing or
    // attribute order in the frame fails here.
    EXPECT_EQ(grid("select N,C from T_GRID"), expected);
}

TEST_F(ResultGridTest, CellsByTypeAndTotals) {
    // Row 1 gives every column a value, row 2 zeroes and empty texts, and row 3 leaves C, D, U and
    // FKZL null, so each format meets a present value, a zero-like one and a missing one.
    addRow(1, "N,A,C,D,U,FKZL", "1234567.891,'0.10','<b>&','2014-03-07','x',5");
    addRow(2, "N,A,C,D,U,FKZL", "0,'0.20','','2014-12-31','',10");
    addRow(3, "N,A", "-0.001,'abc'");
    std::string html = grid("select N,A,C,D,U,FKZL from T_GRID order by K");

    struct Expected {
        int ln;
        std::vector<std::string> aligns;
        std::vector<std::string> texts;
    };
    const std::vector<std::string> aligns = {"right", "right", "left", "left", "left", "right"};
    // Traced: N's 1234567.891 gets two decimals and thousands commas, 0 becomes a blank cell, and
    // -0.001 rounds to "0" rather than blank. C's text is escaped and led by a non-breaking space,
    // and the date loses its leading zeros. A is stored as text but formatted as a number because
    // its dictionary type is num, so "abc" comes out blank.
    const Expected rows[] = {
        {0,
         aligns,
         {"1,234,567.89", "0.10", "&nbsp;&lt;b&gt;&amp;", "<p align=center>2014-3-7</p>", "",
          "5.00"}},
        {1,
         aligns,
         {"&nbsp;", "0.20", "&nbsp;", "<p align=center>2014-12-31</p>", "&nbsp;", "10.00"}},
        {2, aligns, {"0", "&nbsp;", "&nbsp;", "&nbsp;", "&nbsp;", "&nbsp;"}},
    };
    for (const auto& row : rows) {
        std::vector<Cell> cells = rowCells(html, row.ln);
        ASSERT_EQ(cells.size(), row.texts.size()) << "row " << row.ln;
        for (size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(cells[i].text, row.texts[i]) << "row " << row.ln << " column " << i;
            EXPECT_EQ(cells[i].align, row.aligns[i]) << "row " << row.ln << " column " << i;
        }
    }
    // N: 1234567.891 + 0 - 0.001; A: 0.10 + 0.20 ("abc" counts 0); FKZL is never summed.
    EXPECT_EQ(totals(html), (std::vector<std::string>{"1,234,567.89", "0.30", "&nbsp;", "&nbsp;",
                                                      "&nbsp;", "&nbsp;"}));
    // Rows alternate colours, carry their zero-based index and show their number.
    EXPECT_NE(html.find("<tr  bgcolor=white id=tdt onclick=lightOn() ln=0><td ln=0 width=50 "
                        "height=25 align=center nowrap>1\n</td>"),
              std::string::npos);
    EXPECT_NE(html.find("<tr  bgcolor=#f5f5f5 id=tdt onclick=lightOn() ln=1><td ln=1 width=50 "
                        "height=25 align=center nowrap>2\n</td>"),
              std::string::npos);
    EXPECT_NE(html.find("<tr  bgcolor=white id=tdt onclick=lightOn() ln=2>"), std::string::npos);
    // Six columns give a colspan of eight: the column count plus two, which is the same rule seen
    // with two columns and with none.
    EXPECT_NE(html.find("<td colspan=8>"), std::string::npos);
}

TEST_F(ResultGridTest, SpacerCellFromTwelveRows) {
    // The twelve rows are inserted once, and each case then limits them by K, so 0, 11 and 12 rows
    // all come from the same table.
    for (int k = 1; k <= 12; ++k) addRow(k, "C", "'r" + std::to_string(k) + "'");
    const std::string spacer = "<td  height=25 width=15><IMG height=25  width=15></td>";
    struct Case {
        int rows;
        size_t spacers;
    } cases[] = {{0, 0}, {11, 0}, {12, 1}};
    for (const auto& c : cases) {
        std::string html = grid("select C from T_GRID where K<=" + std::to_string(c.rows));
        EXPECT_EQ(countOf(html, spacer), c.spacers) << c.rows << " rows";
        EXPECT_EQ(countOf(html, " id=tdt "), static_cast<size_t>(c.rows));
    }
}

TEST_F(ResultGridTest, WidthsFromRawBytesThenPixels) {
    // C2 holds 1 byte, C3 8, U 10, A 102 and C 103. C2's single byte is measured like C3's eight,
    // as their equal widths show.
    addRow(1, "C2,C3,U,C,A",
           "'a','abcdefgh','abcdefghij','" + std::string(103, 'w') + "','" + std::string(102, 'v') +
               "'");
    struct Case {
        std::string query;
        std::vector<int> widths;
    } cases[] = {
        // 8, 8 and 10 bytes: 56, 56, 70 pixels stretched to 209, 209, 261.
        {"select C2,C3,U from T_GRID", {209, 209, 261}},
        // 102 bytes make 714 pixels, still stretched; 103 bytes make 721 and stay.
        {"select A from T_GRID", {680}},
        {"select C from T_GRID", {721}},
        // Without rows the widths come from the number-point-caption texts alone.
        {"select C2,C3,U from T_GRID where 1=0", {226, 226, 226}},
    };
    // Stretching scales each width by 680 over the total and drops the fraction. 56+56+70 is 182,
    // so 56 gives 209.2 and 70 gives 261.5, shown as 209 and 261. Three equal captions get 680/3,
    // which is 226.67, shown as 226. The point where stretching stops lies between 714 and 721
    // pixels.
    for (const auto& c : cases) EXPECT_EQ(headerWidths(grid(c.query)), c.widths) << c.query;

    // 63 and 70 pixels scale over a total of 133 exactly as the two captions of the empty-result
    // test did, giving the same 322 and 357.
    ASSERT_TRUE(session_->executeSql("update T_GRID set C2='<<<<<<<<<', C3='名称名称名'"));
    // 9 raw bytes (not the 36 of "&lt;" x 9) and 10 bytes (a Chinese character counts 2).
    EXPECT_EQ(headerWidths(grid("select C2,C3 from T_GRID")), (std::vector<int>{322, 357}));
}

TEST_F(ResultGridTest, ColumnListNamesTheColumns) {
    // Both rows share C, so the grouped query returns one row whose sum is 30.
    addRow(1, "N,C", "10,'x'");
    addRow(2, "N,C", "20,'x'");
    // The second name in the list, N, makes sum(N) take N's caption and its num formatting and
    // totalling, which is why the total reads 30.00.
    std::string html = grid("select C,sum(N) from T_GRID group by C", "C,N");
    EXPECT_NE(html.find("<font color=#555555>合同金额</font>"), std::string::npos);
    EXPECT_EQ(totals(html), (std::vector<std::string>{"&nbsp;", "30.00"}));
}

TEST_F(ResultGridTest, FailedQueryGivesTheGridOfNoColumns) {
    // The engine fails on the unknown table, yet the grid still comes out whole, with no data rows
    // and a colspan of two for zero columns.
    std::string html = grid("select nothing from no_such_table");
    EXPECT_NE(html.find("<td colspan=2>"), std::string::npos);
    EXPECT_EQ(countOf(html, " id=tdt "), 0u);
    EXPECT_NE(html.find("合 计</td></tr>\n</table></div></td></tr></table></div>\n"),
              std::string::npos);
}

}  // namespace
