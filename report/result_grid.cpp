#include "report/result_grid.h"

#include <algorithm>
#include <string>
#include <vector>

#include "db/amount.h"
#include "db/amount_text.h"
#include "db/data_dictionary.h"
#include "db/html_escape.h"
#include "db/sql_tools.h"
#include "db/text_types.h"

namespace {

struct Column {
    std::string name;
    std::string caption;
    std::string type;
    long width = 0;  // bytes first, pixels after the conversion
    double sum = 0;
    bool amount = false;  // of type "num"
    bool summed = false;  // an amount column that is totalled
};

// parseAmount, read directly where the text is a rendered amount of whole cents.
double amountOf(const std::string& cell) {
    Hundredths amount;
    if (hundredthsOfSixDecimals(cell, amount)) return amountValue(amount);
    return parseAmount(cell);
}

// The shown text of a cell by its column's type: an amount grouped by thousands (blank
// when zero), a text after a blank, a date centred, an empty cell blank.
void appendShownCell(std::string& out, const std::string& cell, const std::string& type) {
    if (cell.empty()) {
        out += "&nbsp;";
    } else if (type == "num") {
        Hundredths amount;
        if (hundredthsOfSixDecimals(cell, amount)) {
            if (amount.magnitude == 0)
                out += "&nbsp;";
            else
                appendShownAmount(out, amount);
        } else {
            const double v = parseAmount(cell);
            out += v == 0 ? std::string("&nbsp;") : groupThousands(formatAmount(v));
        }
    } else if (type == "char") {
        out += "&nbsp;";
        appendHtmlEscaped(out, cell);
    } else if (type == "date") {
        out += "<p align=center>";
        appendHtmlEscaped(out, cell);
        out += "</p>";
    }
}

}  // namespace

std::string buildResultGrid(SQLTools& session, const std::string& query,
                            const std::string& dictionaryTable, const std::string& columnList) {
    std::string out;
    out.reserve(5000);
    NameMap captions = fieldCaptions(session, dictionaryTable);
    ResultTable table = session.queryTable(query, columnList);
    NameMap types = fieldTypes(session, dictionaryTable);

    // A query that failed before its columns were known gives the grid of no columns.
    std::vector<Column> columns;
    if (!table.empty()) {
        for (size_t i = 0; i < table[0].size(); ++i) {
            Column c;
            c.name = table[0][i];
            c.caption = fieldOf(captions, c.name);
            c.type = fieldOf(types, c.name);
            c.width = static_cast<long>((std::to_string(i + 1) + "." + c.caption).size());
            columns.push_back(std::move(c));
        }
    }
    const size_t n = columns.size();
    const size_t rowCount = table.empty() ? 0 : table.size() - 1;
    for (Column& col : columns) {
        col.amount = col.type == "num";
        col.summed = std::string(",FKZL,").find("," + col.name + ",") == std::string::npos;
    }

    // Widths and sums first; the shown texts are written straight into the page after.
    size_t cellBytes = 0;
    for (size_t r = 0; r < rowCount; ++r) {
        const TextList& row = table[r + 1];
        const size_t filled = std::min(n, row.size());
        for (size_t i = 0; i < filled; ++i) {
            const std::string& cell = row[i];
            if (cell.empty()) continue;
            Column& col = columns[i];
            cellBytes += cell.size();
            if (col.amount && col.summed) col.sum += amountOf(cell);
            col.width = std::max(col.width, static_cast<long>(cell.size()));
            col.width = std::max(col.width, 8L);
        }
    }

    // Widths to pixels; a narrow grid is stretched to about 680 pixels.
    long total = 0;
    for (Column& col : columns) {
        col.width *= 7;
        total += col.width;
    }
    if (total < 720 && total > 0) {
        for (Column& col : columns)
            col.width = static_cast<long>(static_cast<double>(col.width) * (680.0 / total));
    }

    out += "<div id=main style='OVERFLOW: auto;'>";
    out += "<table border=0>\n";
    out +=
        "<tr><td><table border=1 cellspacing=0 cellpadding=0 bordercolordark=#ffffff "
        "bordercolor=#d1d1d1 width=100%>\n";
    out +=
        "<tr bgColor=#f1f1f1  align=center><td width=50 height=25 nowrap><b><font "
        "color=#555555>序号</font></b></td>\n";
    for (const Column& col : columns) {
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
    // Each cell: "<td ln=" row " width=" width " align=" side " nowrap>" text "</td>\n".
    std::vector<std::string> cellOpenings(n);
    for (size_t i = 0; i < n; ++i)
        cellOpenings[i] = " width=" + std::to_string(columns[i].width) +
                          " align=" + (columns[i].amount ? "right" : "left") + " nowrap>";
    size_t perRow = 120;
    for (const std::string& opening : cellOpenings) perRow += opening.size() + 24;
    out.reserve(out.size() + rowCount * perRow + cellBytes * 2 + n * 160 + 1024);
    for (size_t r = 0; r < rowCount; ++r) {
        const std::string ln = std::to_string(r);
        out += "<tr  bgcolor=";
        out += (r % 2 == 0) ? "white" : "#f5f5f5";
        out += " id=tdt onclick=lightOn() ln=";
        out += ln;
        out += "><td ln=";
        out += ln;
        out += " width=50 height=25 align=center nowrap>";
        out += std::to_string(r + 1);
        out += "\n</td>";
        const TextList& row = table[r + 1];
        for (size_t i = 0; i < n; ++i) {
            out += "<td ln=";
            out += ln;
            out += cellOpenings[i];
            static const std::string kNoCell;
            appendShownCell(out, i < row.size() ? row[i] : kNoCell, columns[i].type);
            out += "</td>\n";
        }
        out += "</tr>\n";
    }
    out += "<tr><td width=50 height=25 align=center nowrap>合 计</td>";
    for (const Column& col : columns) {
        out += "<td align=right nowrap width='";
        out += std::to_string(col.width);
        out += "'>";
        out += col.sum == 0 ? std::string("&nbsp;") : groupThousands(formatAmount(col.sum));
        out += "</td>\n";
    }
    out += "</tr>\n";
    out += "</table></div>";
    out += "</td></tr></table></div>\n";
    return out;
}
