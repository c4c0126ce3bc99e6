#include "report/result_grid.h"

#include <algorithm>
#include <string>
#include <vector>

#include "db/data_dictionary.h"
#include "db/html_escape.h"
#include "db/sql_tools.h"
#include "db/text_types.h"
#include "report/grid_cells.h"

namespace {

// What the rows tell before anything is written: each column's sum and widest cell, and
// the bytes of every cell (for the page's reservation).
struct GridMeasure {
    std::vector<double> sums;
    size_t cellBytes = 0;
};

GridMeasure measureRows(const ResultTable& table, std::vector<GridColumn>& columns) {
    const size_t n = columns.size();
    GridMeasure measure;
    measure.sums.assign(n, 0.0);
    for (size_t r = 1; r < table.size(); ++r) {
        const TextList& row = table[r];
        const size_t filled = std::min(n, row.size());
        for (size_t i = 0; i < filled; ++i) {
            const std::string& cell = row[i];
            if (cell.empty()) continue;
            GridColumn& col = columns[i];
            measure.cellBytes += cell.size();
            if (col.amount && col.summed) measure.sums[i] += cellAmount(cell);
            widenByCell(col, static_cast<long>(cell.size()));
        }
    }
    return measure;
}

// The caption row in its own table (it stays in view while the body scrolls), with room
// for the body's scroll bar when there are rows enough to scroll.
void appendHeader(std::string& out, const std::vector<GridColumn>& columns, size_t rowCount) {
    out += "<div id=main style='OVERFLOW: auto;'>";
    out += "<table border=0>\n";
    out +=
        "<tr><td><table border=1 cellspacing=0 cellpadding=0 bordercolordark=#ffffff "
        "bordercolor=#d1d1d1 width=100%>\n";
    out +=
        "<tr bgColor=#f1f1f1  align=center><td width=50 height=25 nowrap><b><font "
        "color=#555555>序号</font></b></td>\n";
    for (const GridColumn& col : columns) {
        out += "<td width=";
        out += std::to_string(col.width);
        out += "  height=25 nowrap><b><font color=#555555>";
        out += htmlEscape(col.caption);
        out += "</font></b></td>\n";
    }
    if (rowCount >= 12) out += "<td  height=25 width=15><IMG height=25  width=15></td>";
    out += "</tr></table></td></tr>\n<tr><td colspan=";
    out += std::to_string(columns.size() + 2);
    out += "><div id=child style='overflow: auto'>";
}

// The scrolling body: every data row, the page's memory reserved once for all of them.
void appendRows(std::string& out, const ResultTable& table, const std::vector<GridColumn>& columns,
                size_t cellBytes) {
    out +=
        "<table border=1 border=1 cellpadding=0 cellspacing=0 bordercolordark=#ffffff "
        "bordercolor=#909090>";
    const TextList openings = cellOpenings(columns);
    const size_t rowCount = table.empty() ? 0 : table.size() - 1;
    size_t perRow = 120;
    for (const std::string& opening : openings) perRow += opening.size() + 24;
    out.reserve(out.size() + rowCount * perRow + cellBytes * 2 + columns.size() * 160 + 1024);
    for (size_t r = 0; r < rowCount; ++r) appendGridRow(out, r, table[r + 1], columns, openings);
}

// The totals row, then the ends of the body and of the grid.
void appendTotals(std::string& out, const std::vector<GridColumn>& columns,
                  const std::vector<double>& sums) {
    out += "<tr><td width=50 height=25 align=center nowrap>合 计</td>";
    for (size_t i = 0; i < columns.size(); ++i) {
        out += "<td align=right nowrap width='";
        out += std::to_string(columns[i].width);
        out += "'>";
        out += totalText(sums[i]);
        out += "</td>\n";
    }
    out += "</tr>\n";
    out += "</table></div>";
    out += "</td></tr></table></div>\n";
}

}  // namespace

std::string buildResultGrid(SQLTools& session, const std::string& query,
                            const std::string& dictionaryTable, const std::string& columnList) {
    NameMap captions = fieldCaptions(session, dictionaryTable);
    ResultTable table = session.queryTable(query, columnList);
    NameMap types = fieldTypes(session, dictionaryTable);
    // A query that failed before its columns were known gives the grid of no columns.
    return resultGridHtml(table,
                          gridColumns(table.empty() ? TextList() : table[0], captions, types));
}

std::string resultGridHtml(const ResultTable& table, std::vector<GridColumn> columns) {
    const size_t rowCount = table.empty() ? 0 : table.size() - 1;
    // Widths and sums first; the shown texts are written straight into the page after.
    const GridMeasure measure = measureRows(table, columns);
    widthsToPixels(columns);
    std::string out;
    out.reserve(5000);
    appendHeader(out, columns, rowCount);
    appendRows(out, table, columns, measure.cellBytes);
    appendTotals(out, columns, measure.sums);
    return out;
}
