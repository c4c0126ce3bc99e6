/*
 * Turns the values of a statement's current result row into text. columnKinds reads each column's
 * type and scale once per query, and renderedRow then calls renderedColumn for every column of
 * each fetched row with those kinds. Columns are numbered from 1 throughout, so kinds[i] describes
 * column i + 1.
 */
#include "db/column_text.h"

#include <cstdio>

#include "db/amount_text.h"

std::vector<ColumnKind> columnKinds(FBAL::IStatement& statement) {
    std::vector<ColumnKind> kinds;
    const int columns = statement.Columns();
    kinds.reserve(static_cast<size_t>(columns));
    for (int column = 1; column <= columns; ++column)
        kinds.push_back({statement.ColumnType(column), statement.ColumnScale(column)});
    return kinds;
}

namespace {

// Six decimals, as "%f" prints them.
std::string sixDecimals(double value) {
    // Under "%f" a double near its maximum prints about 309 integer digits plus six decimals, so
    // 512 bytes hold any finite value whole.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

std::string dateText(const FBAL::Date& date) {
    // An invalid date, as a NULL gives, renders as empty text; month and day are unpadded, e.g.
    // 2014-3-7.
    if (!date.IsValid()) return {};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d-%d-%d", date.Year(), date.Month(), date.Day());
    return buffer;
}

}  // namespace

std::string renderedColumn(FBAL::IStatement& statement, int column, const ColumnKind& kind) {
    if (kind.scale != 0) {
        std::string exact;
        // Get answers true for NULL here, which renders as zero with six decimals rather than as
        // empty text.
        if (statement.Get(column, exact)) return "0.000000";  // NULL
        std::string text;
        // When the exact text cannot give the same six decimals, the column is read again as a
        // double and printed by "%f".
        if (appendSixDecimalsOfExact(text, exact, kind.scale)) return text;
        double value = 0;
        statement.Get(column, value);
        return sixDecimals(value);
    }
    // Scale is tested first, so a column with a nonzero scale takes the numeric path whatever its
    // type.
    if (kind.type == FBAL::sdInteger) {
        int value = 0;
        statement.Get(column, value);
        return std::to_string(value);
    }
    if (kind.type == FBAL::sdDate) {
        FBAL::Date value;
        statement.Get(column, value);
        return dateText(value);
    }
    std::string value;
    statement.Get(column, value);
    return value;
}

TextList renderedRow(FBAL::IStatement& statement, const std::vector<ColumnKind>& kinds) {
    TextList row;
    row.reserve(kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i)
        row.push_back(renderedColumn(statement, static_cast<int>(i) + 1, kinds[i]));
    return row;
}

TextList columnNames(FBAL::IStatement& statement) {
    TextList names;
    for (int column = 1; column <= statement.Columns(); ++column)
        names.push_back(statement.ColumnName(column));
    return names;
}
