// Large query and summary results as paged grids: every block holds exactly the rows, and
// the totals and row count exactly the values, of the whole grid of the same result.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/sql_tools.h"
#include "ledger/qzfk.h"
#include "report/paged_grid.h"
#include "report/paged_grids.h"
#include "tests/support/temp_program_folder.h"

namespace {

constexpr int kLines = 520;  // more than a whole grid shows

// Writes 0 to 12 as 00 to 12.
std::string two(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// The data rows of a whole grid, as one text.
std::string dataRows(const std::string& grid) {
    // The rows run from the first row with a bgcolor attribute up to the first row opened by this
    // exact cell markup; if either marker is absent, the result is empty text.
    const size_t from = grid.find("<tr  bgcolor=");
    const size_t to = grid.find("<tr><td width=50 height=25 align=center nowrap>");
    if (from == std::string::npos || to == std::string::npos) return {};
    return grid.substr(from, to - from);
}

// Rows `from` .. `from + count - 1` of a text of rows.
std::string slice(const std::string& rows, size_t from, size_t count) {
    size_t begin = 0;
    // Each step moves past one row's closing tag and newline, which is six characters.
    for (size_t i = 0; i < from; ++i) begin = rows.find("</tr>\n", begin) + 6;
    size_t end = begin;
    // The check against the size stops at the end of the text, so a count past the last row yields
    // only the rows that are left.
    for (size_t i = 0; i < count && end < rows.size(); ++i) end = rows.find("</tr>\n", end) + 6;
    return rows.substr(begin, end - begin);
}

// The texts of the totals row, cell by cell, from the whole grid or the paged one.
std::string totals(const std::string& grid) {
    std::string texts;
    // The search starts at the label 合 计 and collects every right-aligned cell after it to the end
    // of the grid, each followed by "|".
    size_t at = grid.find("合 计</td>");
    while ((at = grid.find("<td align=right nowrap", at)) != std::string::npos) {
        // This skips to the end of the opening tag, whatever attributes it carries.
        at = grid.find('>', at) + 1;
        texts += grid.substr(at, grid.find("</td>", at) - at) + "|";
    }
    return texts;
}

class PagedQueryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        session_ = folder_.openSession();
        TextList inserts;
        for (int i = 0; i < kLines; ++i) {
            // Month and payee differ on every line, so both grids agree on the order.
            const std::string payee =
                std::string(static_cast<size_t>(i % 5 + 1) * 2, 'x').replace(0, 2, "甲") +
                std::to_string(i / 13);
            const std::string amount = std::to_string(i * 1234 - 300000) + ".5";
            // Every fourth JSJE and every third FKRQ is NULL, so both grids and the totals meet
            // empty cells.
            const std::string jsje = i % 4 == 0 ? "NULL" : std::to_string(i * 77) + ".25";
            const std::string date = i % 3 == 0 ? "NULL"
                                                : "'2014-" + std::to_string(i % 12 + 1) + "-" +
                                                      std::to_string(i % 28 + 1) + "'";
            // Every ninth XZYFK is large, and BZ holds < and &, plus a doubled quote that SQL
            // stores as one, so both grids meet markup characters.
            inserts.push_back(
                "insert into B_CYFKB (DM,LB5,LB6,LB7,KM1,KM2,LB9,LB8,HTJE,JSJE,XZYFK,FKZL,FKRQ,"
                "SH,BZ) values ('P" +
                std::to_string(i) + "','2014','" + two(i % 13) + "','账套" +
                std::to_string(i % 2 + 1) + "','应付','工程款','" + payee + "','项目" +
                std::to_string(i % 7) + "'," + amount + "," + jsje + "," +
                std::to_string(i % 9 == 0 ? 12345678 : i) + ".01," + std::to_string(i % 5) + "," +
                date + ",'0','<&''" + std::to_string(i) + ">')");
        }
        // Lines of another year and side stay out of every result.
        inserts.push_back(
            "insert into B_CYFKB (DM,LB5,LB6,KM1,LB9,HTJE) values "
            "('Q1','2013','01','应付','乙',5)");
        inserts.push_back(
            "insert into B_CYFKB (DM,LB5,LB6,KM1,LB9,HTJE) values "
            "('Q2','2014','01','应收','乙',7)");
        // All rows go in as one batch; a failure stops the test before any case runs.
        ASSERT_TRUE(session_->executeBatch(inserts));
    }

    TempProgramFolder folder_;
    std::unique_ptr<SQLTools> session_;
};

TEST_F(PagedQueryTest, BlocksTotalsAndCountAreThoseOfTheWholeGrid) {
    // Both cases expect 520 rows, because the index i fixes both the payee suffix i/13 and the
    // month i%13, so every payee and month pair occurs once.
    struct Case {
        const char* name;
        FieldMap fields;
        bool summary;
        size_t rows;
    } cases[] = {
        {"detail of the year", {{"LB5", "2014"}, {"KM1", "应付"}}, false, kLines},
        {"summary by payee and month",
         {{"LB5", "2014"}, {"KM1", "应付"}, {"HZTJ", "LB9"}, {"HZTJ2", "LB6"}},
         true,
         kLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new bean per case means lastStatement reflects only this case's calls.
        QzFk bean(*session_, folder_.path());
        PagedGrids grids;
        const std::string shell =
            c.summary ? bean.sum(c.fields, &grids) : bean.select(c.fields, &grids);
        const std::string exported = bean.lastStatement();
        const std::string whole = c.summary ? bean.sum(c.fields) : bean.select(c.fields);
        EXPECT_EQ(bean.lastStatement(), exported) << "the export runs the same statement";
        // In a fresh PagedGrids the first grid registered is found under id 1.
        const PagedGrid* grid = grids.find(1);
        ASSERT_NE(grid, nullptr) << shell.substr(0, 300);
        EXPECT_EQ(grid->rowCount(), c.rows);
        // The shell states the full row count in a data-rows attribute.
        EXPECT_NE(shell.find("data-rows=" + std::to_string(c.rows) + ">"), std::string::npos);
        EXPECT_EQ(shell.find("<tr  bgcolor="), std::string::npos) << "the shell holds no rows";

        const std::string rows = dataRows(whole);
        ASSERT_FALSE(rows.empty());
        // Reading all rows at once must match the whole grid's rows exactly.
        EXPECT_EQ(grid->rows(*session_, 0, c.rows), rows);
        // The block at 500 holds only the last 20 rows, matching slice's stop at the end.
        for (size_t from : {size_t{0}, size_t{100}, c.rows - 20})
            EXPECT_EQ(grid->rows(*session_, from, 100), slice(rows, from, 100)) << "from " << from;
        // Reading from the row count onward gives empty text.
        EXPECT_EQ(grid->rows(*session_, c.rows, 100), "");
        // Totals come from the shell, so they cover the whole result rather than one block.
        EXPECT_EQ(totals(shell), totals(whole));
    }
}

TEST_F(PagedQueryTest, ManyGroupsAreGroupedAgainForEachBlock) {
    GridQuery query;
    query.dictionaryTable = "B_CYFKB";
    query.columnList = "LB9,LB6,HTJE,JSJE,XZYFK";
    query.columns = "LB9,LB6,sum(HTJE),sum(JSJE),sum(XZYFK)";
    query.table = "B_CYFKB";
    query.where = "LB5='2014' and KM1='应付'";
    query.groupBy = query.orderBy = "LB9,LB6";
    // Without a limit, the grid keeps every grouped row; with 100, it groups again for each block
    // and must still give the same shell and rows.
    const std::unique_ptr<PagedGrid> kept = PagedGrid::open(*session_, query);
    const std::unique_ptr<PagedGrid> regrouped = PagedGrid::open(*session_, query, 100);
    ASSERT_TRUE(kept && regrouped);
    EXPECT_TRUE(kept->keepsEveryRow());
    EXPECT_FALSE(regrouped->keepsEveryRow());
    // There are 520 groups because each payee and month pair is unique.
    EXPECT_EQ(regrouped->rowCount(), size_t{kLines});
    EXPECT_EQ(regrouped->shell(1), kept->shell(1));
    // The starts at 99 and 513 cross a block boundary of 100 and the end of the result.
    for (size_t from : {size_t{0}, size_t{99}, size_t{kLines - 7}})
        EXPECT_EQ(regrouped->rows(*session_, from, 50), kept->rows(*session_, from, 50))
            << "from " << from;
}

TEST_F(PagedQueryTest, SmallResultsKeepTheWholeGrid) {
    QzFk bean(*session_, folder_.path());
    PagedGrids grids;
    const FieldMap month = {{"LB5", "2014"}, {"LB6", "03"}, {"KM1", "应付"}};
    const FieldMap grouped = {{"LB5", "2014"}, {"KM1", "应付"}, {"HZTJ", "LB7"}};
    // Month 03 has 40 lines and the LB7 summary has 2 rows, so both come back whole and no grid is
    // registered.
    EXPECT_EQ(bean.select(month, &grids), bean.select(month));
    EXPECT_EQ(bean.sum(grouped, &grids), bean.sum(grouped));
    EXPECT_EQ(grids.find(1), nullptr);
}

TEST_F(PagedQueryTest, OnlyTheLatestGridsAreKept) {
    QzFk bean(*session_, folder_.path());
    PagedGrids grids;
    const FieldMap year = {{"LB5", "2014"}, {"KM1", "应付"}};
    // After one more select than kKept, the first grid is dropped while the newest, id kKept + 1,
    // remains.
    for (size_t i = 0; i < PagedGrids::kKept + 1; ++i) bean.select(year, &grids);
    EXPECT_EQ(grids.find(1), nullptr);
    EXPECT_NE(grids.find(static_cast<int>(PagedGrids::kKept) + 1), nullptr);
}

}  // namespace
