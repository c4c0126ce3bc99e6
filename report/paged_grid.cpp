/*
 * Lays out large query results as paged HTML grids. PagedGrid::open reads the column names,
 * captions and types, then measures the result. Without a grouping, one aggregate statement gives
 * the row count, the widest cells and the sums. With a grouping, the groups are read in order,
 * measured on the way and kept while there are not too many. When a key is set, every key is read
 * once in order. After open, rows() renders any block of rows: from the kept groups, from rows
 * fetched by their keys, or from rows fetched by their row numbers. shell() renders the header, an
 * empty body and the totals for the page script to fill.
 */
#include "report/paged_grid.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "db/data_dictionary.h"
#include "db/html_escape.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"
#include "report/result_grid.h"

namespace {

// Upper-cases the text, drops spaces and splits on commas, skipping empty names: "a, b,,c" gives
// A, B, C. A comma inside an expression splits it too, which is why open prefers columnList.
TextList namesOf(const std::string& list) {
    TextList names;
    std::string name;
    for (char c : asciiUpperCased(list) + ",") {
        if (c == ',') {
            if (!name.empty()) names.push_back(name);
            name.clear();
        } else if (c != ' ') {
            name += c;
        }
    }
    return names;
}

// The byte length of a value as the session renders it: a date as y-m-d without leading
// zeros, a text as it is.
std::string renderedLength(const GridColumn& column, const std::string& c) {
    if (column.type == "date")
        return "octet_length(extract(year from " + c + ")||'-'||extract(month from " + c +
               ")||'-'||extract(day from " + c + "))";
    return "octet_length(" + c + ")";
}

// Text that does not start with digits reads as 0, so an empty (NULL) aggregate gives no width.
long longOf(const std::string& text) {
    return std::strtol(text.c_str(), nullptr, 10);
}

}  // namespace

std::unique_ptr<PagedGrid> PagedGrid::open(SQLTools& session, const GridQuery& query,
                                           size_t mostKeptGroups) {
    std::unique_ptr<PagedGrid> grid(new PagedGrid(query));
    // The names give the columns' captions and types from the dictionary table.
    const TextList names = namesOf(query.columnList.empty() ? query.columns : query.columnList);
    grid->columns_ = gridColumns(names, fieldCaptions(session, query.dictionaryTable),
                                 fieldTypes(session, query.dictionaryTable));
    // A copy taken before any widening, so that wholeGrid can let resultGridHtml measure the rows
    // and convert the widths itself without applying them a second time.
    grid->unmeasured_ = grid->columns_;
    const bool measured =
        query.groupBy.empty() ? grid->measure(session) : grid->readGroups(session, mostKeptGroups);
    if (!measured) return nullptr;
    // When a key is set, readKeys replaces the row count with the number of keys read.
    if (!query.key.empty() && !grid->readKeys(session)) return nullptr;
    // The openings are built from the final columns, so every measurement must be taken before
    // this point.
    widthsToPixels(grid->columns_);
    grid->openings_ = cellOpenings(grid->columns_);
    return grid;
}

// The aggregates of the grid over column expressions: each column's widest rendered value,
// and the sum of each totalled amount.
std::string PagedGrid::aggregates(const TextList& expressions) const {
    // Each column adds its aggregates in a fixed order that takeMeasures reads back: for a summed
    // amount column A and a text column B, the list is
    // count(*),max(A),min(A),sum(A),max(octet_length(B)).
    std::string sql = "count(*)";
    for (size_t i = 0; i < columns_.size(); ++i) {
        // An amount's widest text is that of the greatest or of the least value.
        if (columns_[i].amount)
            sql += ",max(" + expressions[i] + "),min(" + expressions[i] + ")";
        else
            sql += ",max(" + renderedLength(columns_[i], expressions[i]) + ")";
        if (columns_[i].amount && columns_[i].summed) sql += ",sum(" + expressions[i] + ")";
    }
    return sql;
}

// The first row of a measuring statement: the row count, widths and sums.
void PagedGrid::takeMeasures(const TextList& row) {
    size_t at = 0;
    // `at` walks the row in the order that aggregates wrote it, so each branch below must consume
    // exactly as many cells as aggregates added for that column.
    rowCount_ = static_cast<size_t>(longOf(row.at(at++)));
    sums_.assign(columns_.size(), 0.0);
    for (size_t i = 0; i < columns_.size(); ++i) {
        long widest = 0;
        if (columns_[i].amount) {
            // Every row has an amount cell (NULL reads as 0.000000).
            const size_t greatest = row.at(at++).size(), least = row.at(at++).size();
            // With no rows, max and min still render as text, so their lengths are ignored.
            if (rowCount_ > 0) widest = static_cast<long>(std::max(greatest, least));
        } else {
            widest = longOf(row.at(at++));
        }
        if (widest > 0) widenByCell(columns_[i], widest);
        if (columns_[i].amount && columns_[i].summed) sums_[i] = cellAmount(row.at(at++));
    }
}

// One statement over the result, grouped or not.
bool PagedGrid::measure(SQLTools& session) {
    std::string sql;
    if (query_.groupBy.empty()) {
        sql = "select " + aggregates(namesOf(query_.columns)) + " " + fromWhere();
    } else {
        // The grouped result is wrapped in a derived table whose columns are named c0, c1, ..., so
        // the aggregates can name them.
        TextList aliases;
        std::string list;
        for (size_t i = 0; i < columns_.size(); ++i) {
            aliases.push_back("c" + std::to_string(i));
            list += (i == 0 ? "" : ",") + aliases.back();
        }
        sql = "select " + aggregates(aliases) + " from (select " + query_.columns + " " +
              fromWhere() + " group by " + query_.groupBy + ") t (" + list + ")";
    }
    bool read = false;
    const bool ok = session.forEachRow(sql, [&](const TextList& row) {
        takeMeasures(row);
        read = true;
    });
    // A statement that yields no row also counts as failure, because nothing would have been
    // measured.
    return ok && read;
}

// A group's cells widen their columns and add to the sums, as in a grid laid out whole.
void PagedGrid::measureGroup(const TextList& row) {
    // A short row measures only the cells it has, and an empty cell neither widens a column nor
    // adds to a sum.
    const size_t filled = std::min(columns_.size(), row.size());
    for (size_t i = 0; i < filled; ++i) {
        if (row[i].empty()) continue;
        widenByCell(columns_[i], static_cast<long>(row[i].size()));
        if (columns_[i].amount && columns_[i].summed) sums_[i] += cellAmount(row[i]);
    }
}

// The groups in the result's order, measured on the way and kept while they are not too
// many; beyond that, blocks are grouped again by their row numbers.
bool PagedGrid::readGroups(SQLTools& session, size_t mostKept) {
    const std::string sql = "select " + query_.columns + " " + fromWhere() + " group by " +
                            query_.groupBy + " order by " + query_.orderBy;
    sums_.assign(columns_.size(), 0.0);
    rowCount_ = 0;
    // Row 0 holds the column names as a header, as resultGridHtml expects. Because of it, rows()
    // offsets every index by one.
    groups_.assign(1, TextList());
    for (const GridColumn& column : columns_) groups_[0].push_back(column.name);
    groupsKept_ = true;
    const bool ok = session.forEachRow(sql, [&](const TextList& row) {
        measureGroup(row);
        // Counting and measuring go on for every group. With mostKept 2, the third group drops the
        // two kept groups, and swapping with an empty table frees their memory.
        if (++rowCount_ > mostKept && groupsKept_) {
            groupsKept_ = false;
            ResultTable().swap(groups_);
        }
        if (groupsKept_) groups_.push_back(row);
    });
    if (!ok) groupsKept_ = false;
    return ok;
}

std::string PagedGrid::wholeGrid() const {
    return resultGridHtml(groups_, unmeasured_);
}

// The result's keys in the result's order; the key breaks ties of the order.
bool PagedGrid::readKeys(SQLTools& session) {
    // Adding the key to the order breaks ties, so each block request sees the same sequence of
    // rows.
    const std::string sql = "select " + query_.key + " " + fromWhere() + " order by " +
                            query_.orderBy + "," + query_.key;
    keys_.clear();
    keyEnds_.clear();
    const bool ok = session.forEachRow(sql, [&](const TextList& row) {
        // The keys are stored end to end in one string, with their end offsets in keyEnds_,
        // instead of one string per key.
        keys_ += row.at(0);
        keyEnds_.push_back(static_cast<uint32_t>(keys_.size()));
    });
    rowCount_ = keyEnds_.size();
    return ok;
}

std::string PagedGrid::key(size_t index) const {
    // With keyEnds_ {3,5}, key(1) is the two bytes that start at offset 3.
    const size_t begin = index == 0 ? 0 : keyEnds_[index - 1];
    return keys_.substr(begin, keyEnds_[index] - begin);
}

// The condition that finds the rows of keys `from` .. `end` - 1.
std::string PagedGrid::blockCondition(size_t from, size_t end) const {
    if (query_.keyIsNumber) {
        // The range covers the block's least and greatest keys: keys 7, 3 and 9 give "between 3
        // and 9". Rows inside that range but outside the block are fetched too, and keyedRows then
        // ignores them.
        long long least = std::stoll(key(from)), greatest = least;
        for (size_t i = from + 1; i < end; ++i) {
            const long long value = std::stoll(key(i));
            least = std::min(least, value);
            greatest = std::max(greatest, value);
        }
        return query_.key + " between " + std::to_string(least) + " and " +
               std::to_string(greatest);
    }
    std::string list;
    for (size_t i = from; i < end; ++i) list += (i == from ? "" : ",") + sqlQuote(key(i));
    return query_.key + " in (" + list + ")";
}

ResultTable PagedGrid::keyedRows(SQLTools& session, size_t from, size_t end) const {
    // The rows are found by their keys alone; the result's condition only marks them, so
    // that the engine does not walk the condition's index for every block.
    const std::string sql = "select " + query_.key + ",case when " + query_.where +
                            " then 1 else 0 end," + query_.columns + " from " + query_.table +
                            " where " + blockCondition(from, end);
    // The rows are collected by key because the engine returns them in no particular order. Rows
    // marked 0 no longer meet the result's condition, so they are dropped.
    std::unordered_map<std::string, ResultTable> byKey;
    session.forEachRow(sql, [&](const TextList& row) {
        if (row.at(1) == "1") byKey[row.at(0)].emplace_back(row.begin() + 2, row.end());
    });
    ResultTable rows;
    for (size_t i = from; i < end; ++i) {
        ResultTable& found = byKey[key(i)];
        // A key that has no row left shows an empty row. When a key has several rows, each index
        // takes the next one.
        rows.push_back(found.empty() ? TextList() : std::move(found.front()));
        if (!found.empty()) found.erase(found.begin());
    }
    return rows;
}

ResultTable PagedGrid::numberedRows(SQLTools& session, size_t from, size_t end) const {
    std::string sql = "select " + query_.columns + " " + fromWhere();
    if (!query_.groupBy.empty()) sql += " group by " + query_.groupBy;
    // "rows m to n" counts from 1 and includes both ends: from 0 and end 50 give rows 1 to 50.
    sql += " order by " + query_.orderBy + " rows " + std::to_string(from + 1) + " to " +
           std::to_string(end);
    ResultTable rows;
    session.forEachRow(sql, [&](const TextList& row) { rows.push_back(row); });
    rows.resize(end - from);  // rows gone since the count show empty
    return rows;
}

std::string PagedGrid::rows(SQLTools& session, size_t from, size_t count) const {
    // The end is clamped to the row count, and a block that starts at or past the end renders
    // nothing.
    const size_t end = std::min(rowCount_, from + count);
    if (from >= end) return {};
    ResultTable rows;
    if (groupsKept_)
        rows.assign(groups_.begin() + static_cast<long>(from) + 1,
                    groups_.begin() + static_cast<long>(end) + 1);
    else
        rows =
            query_.key.empty() ? numberedRows(session, from, end) : keyedRows(session, from, end);
    std::string out;
    out.reserve((end - from) * (columns_.size() * 40 + 160));
    // The absolute index i is passed, so the row numbers continue across blocks.
    for (size_t i = from; i < end; ++i) appendGridRow(out, i, rows[i - from], columns_, openings_);
    return out;
}

std::string PagedGrid::colgroup() const {
    // The first column, 50 pixels wide, holds the row numbers. tableWidth adds the same 50 so that
    // the header, body and totals tables line up.
    std::string out = "<colgroup><col style='width:50px'>";
    for (const GridColumn& col : columns_)
        out += "<col style='width:" + std::to_string(col.width) + "px'>";
    return out + "</colgroup>";
}

long PagedGrid::tableWidth() const {
    long width = 50;
    for (const GridColumn& col : columns_) width += col.width;
    return width;
}

std::string PagedGrid::shell(int id) const {
    const std::string rowsText = std::to_string(rowCount_);
    // The header, body and totals are three tables that share this width and the colgroup. The
    // header and body differ only in their border colour.
    const std::string table =
        "<table border=1 cellspacing=0 cellpadding=0 bordercolordark=#ffffff "
        "style='table-layout:fixed;width:" +
        std::to_string(tableWidth()) + "px' bordercolor=";
    std::string out = "<div id=main style='OVERFLOW: auto;'>";
    out += "<div id=rowCount class=gridCount data-rows=" + rowsText + ">共 " + rowsText +
           " 行</div>\n";
    out += "<div class=gridHead>" + table + "#d1d1d1>" + colgroup();
    out +=
        "<tr bgColor=#f1f1f1  align=center><td height=25 nowrap><b><font "
        "color=#555555>序号</font></b></td>\n";
    for (const GridColumn& col : columns_) {
        out += "<td height=25 nowrap><b><font color=#555555>";
        appendHtmlEscaped(out, col.caption);
        out += "</font></b></td>\n";
    }
    out += "</tr></table></div>\n";
    // The body's tbody is left empty. data-grid and data-rows tell the page script which grid to
    // request blocks from and how many rows there are.
    out += "<div id=child class=gridBody data-grid=" + std::to_string(id) +
           " data-rows=" + rowsText + "><div class=gridSpace>" + table + "#909090>" + colgroup() +
           "<tbody></tbody></table></div></div>\n";
    out += "<div class=gridFoot>" + table + "#909090>" + colgroup();
    out += "<tr><td height=25 align=center nowrap>合 计</td>";
    for (size_t i = 0; i < columns_.size(); ++i) {
        out += "<td align=right nowrap>";
        // Every column gets a totals cell. Only a summed amount column has a nonzero sum.
        out += totalText(sums_[i]);
        out += "</td>\n";
    }
    out += "</tr></table></div></div>\n";
    return out;
}
