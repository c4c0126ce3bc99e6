#include "report/result_grid.h"

#include <algorithm>
#include <string>
#include <vector>

#include "db/data_dictionary.h"
#include "db/html_escape.h"
#include "db/sql_tools.h"
#include "db/text_types.h"
#include "report/grid_cells.h"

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
    std::string out;
    out.reserve(5000);
    const size_t n = columns.size();
    const size_t rowCount = table.empty() ? 0 : table.size() - 1;
    std::vector<double> sums(n, 0.0);

    // Widths and sums first; the shown texts are written straight into the page after.
    size_t cellBytes = 0;
    for (size_t r = 0; r < rowCount; ++r) {
        const TextList& row = table[r + 1];
        const size_t filled = std::min(n, row.size());
        for (size_t i = 0; i < filled; ++i) {
            const std::string& cell = row[i];
            if (cell.empty()) continue;
            GridColumn& col = columns[i];
            cellBytes += cell.size();
            if (col.amount && col.summed) sums[i] += cellAmount(cell);
            widenByCell(col, static_cast<long>(cell.size()));
        }
    }

    widthsToPixels(columns);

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
    out += std::to_string(n + 2);
    out += "><div id=child style='overflow: auto'>";
    out +=
        "<table border=1 border=1 cellpadding=0 cellspacing=0 bordercolordark=#ffffff "
        "bordercolor=#909090>";
    const TextList openings = cellOpenings(columns);
    size_t perRow = 120;
    for (const std::string& opening : openings) perRow += opening.size() + 24;
    out.reserve(out.size() + rowCount * perRow + cellBytes * 2 + n * 160 + 1024);
    for (size_t r = 0; r < rowCount; ++r) appendGridRow(out, r, table[r + 1], columns, openings);
    out += "<tr><td width=50 height=25 align=center nowrap>合 计</td>";
    for (size_t i = 0; i < n; ++i) {
        out += "<td align=right nowrap width='";
        out += std::to_string(columns[i].width);
        out += "'>";
        out += totalText(sums[i]);
        out += "</td>\n";
    }
    out += "</tr>\n";
    out += "</table></div>";
    out += "</td></tr></table></div>\n";
    return out;
}
