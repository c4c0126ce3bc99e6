/*
 * Builds and renders the columns of a result grid. gridColumns takes captions and types from the
 * dictionary maps. widenByCell then grows each column by its cells, and widthsToPixels must turn
 * the widths into pixels before cellOpenings writes them into the cell attributes once for all
 * rows. appendGridRow appends each row, and cellAmount and totalText give a column's sum and its
 * shown text. Amounts are read exactly to six decimals where possible, and otherwise as doubles.
 */
#include "report/grid_cells.h"

#include <algorithm>

#include "db/amount.h"
#include "db/amount_text.h"
#include "db/html_escape.h"

std::vector<GridColumn> gridColumns(const TextList& names,
                                    const std::map<std::string, std::string>& captions,
                                    const std::map<std::string, std::string>& types) {
    std::vector<GridColumn> columns;
    for (size_t i = 0; i < names.size(); ++i) {
        GridColumn c;
        c.name = names[i];
        c.caption = fieldOf(captions, c.name);
        c.type = fieldOf(types, c.name);
        // Example: column 12 captioned "Amount" starts at the size of "12.Amount", 9 bytes.
        c.width = static_cast<long>((std::to_string(i + 1) + "." + c.caption).size());
        c.amount = c.type == "num";
        // True for any name but FKZL, whatever the column's type.
        c.summed = std::string(",FKZL,").find("," + c.name + ",") == std::string::npos;
        columns.push_back(std::move(c));
    }
    return columns;
}

void widenByCell(GridColumn& column, long bytes) {
    column.width = std::max(column.width, bytes);
    // Example: a width of 6 and a 3-byte cell give 8.
    column.width = std::max(column.width, 8L);
}

void widthsToPixels(std::vector<GridColumn>& columns) {
    long total = 0;
    for (GridColumn& col : columns) {
        col.width *= 7;
        total += col.width;
    }
    // Example: 20, 30 and 40 bytes become 140, 210 and 280 pixels, 630 in all, then scaled by
    // 680/630 and truncated to 151, 226 and 302. A total from 680 to 719 is shrunk to about 680 as
    // well.
    if (total < 720 && total > 0) {
        for (GridColumn& col : columns)
            col.width = static_cast<long>(static_cast<double>(col.width) * (680.0 / total));
    }
}

void appendShownCell(std::string& out, const std::string& cell, const std::string& type) {
    if (cell.empty()) {
        out += "&nbsp;";
    } else if (type == "num") {
        Hundredths amount;
        // The exact six-decimal reading comes first, and a cell it cannot read falls back to a
        // double; zero shows as a blank either way.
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

double cellAmount(const std::string& cell) {
    Hundredths amount;
    // The same two readings as appendShownCell, so a column's sum agrees with the amounts it
    // shows.
    if (hundredthsOfSixDecimals(cell, amount)) return amountValue(amount);
    return parseAmount(cell);
}

TextList cellOpenings(const std::vector<GridColumn>& columns) {
    TextList openings;
    for (const GridColumn& col : columns)
        openings.push_back(" width=" + std::to_string(col.width) +
                           " align=" + (col.amount ? "right" : "left") + " nowrap>");
    return openings;
}

void appendGridRow(std::string& out, size_t index, const TextList& row,
                   const std::vector<GridColumn>& columns, const TextList& openings) {
    static const std::string kNoCell;
    const std::string ln = std::to_string(index);
    out += "<tr  bgcolor=";
    // Rows alternate, starting with white at index 0.
    out += (index % 2 == 0) ? "white" : "#f5f5f5";
    out += " id=tdt onclick=lightOn() ln=";
    out += ln;
    out += "><td ln=";
    out += ln;
    out += " width=50 height=25 align=center nowrap>";
    out += std::to_string(index + 1);
    out += "\n</td>";
    for (size_t i = 0; i < columns.size(); ++i) {
        out += "<td ln=";
        out += ln;
        // Each opening begins with " width=", so the tag reads <td ln=N width=...; `openings`
        // needs an entry for every column.
        out += openings[i];
        // A row shorter than the columns shows blanks for its missing cells.
        appendShownCell(out, i < row.size() ? row[i] : kNoCell, columns[i].type);
        out += "</td>\n";
    }
    out += "</tr>\n";
}

std::string totalText(double sum) {
    return sum == 0 ? std::string("&nbsp;") : groupThousands(formatAmount(sum));
}
