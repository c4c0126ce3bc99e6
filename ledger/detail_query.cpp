// Detail query and grouped summary of the ledger: one statement, rendered as a grid.
#include <set>
#include <string>

#include "db/sql_quote.h"
#include "db/sql_tools.h"
#include "ledger/qzfk.h"
#include "report/paged_grids.h"
#include "report/result_grid.h"

namespace {

// Criteria in the order their tests are joined; YF selects the months up to its own.
const char* const kCriteria[] = {"LB1", "LB2", "LB3", "LB4", "LB5", "LB6", "YF",
                                 "LB7", "LB8", "LB9", "KM1", "KM2", "DW1", "DW2"};

// The columns the summary page offers for grouping.
const std::set<std::string> kGroupingColumns = {"DW1", "DW2", "LB6", "LB7", "KM2", "LB9",
                                                "LB8", "LB1", "LB2", "LB3", "LB4"};

// The condition of the criteria that are set; empty when none is.
std::string condition(const FieldMap& fields) {
    std::string text;
    for (const char* name : kCriteria) {
        std::string value = fieldOf(fields, name);
        if (value.empty()) continue;
        text += std::string(name) == "YF" ? std::string("LB6<=") : std::string(name) + "=";
        text += sqlQuote(value);
        text += " and ";
    }
    if (text.size() >= 5) text.resize(text.size() - 5);
    return text;
}

std::string captionTable(const FieldMap& fields) {
    return fieldOf(fields, "KM1") == "应收" ? "B_CYFKB2" : "B_CYFKB";
}

// A short centred message in place of the grid.
std::string message(const std::string& text) {
    return "<div id=main style='OVERFLOW: auto;'><br><br><center>" + text + "</center></div>\n";
}

const char* const kNoCriterion = "没有查询条件，请至少选择一个条件后再查询...";
const char* const kNoGrouping = "没有汇总条件，请选择汇总条件后再汇总...";
const char* const kBadGrouping = "汇总条件不正确，请重新选择...";

// Results up to this many rows are laid out whole; larger ones are shown a block at a time.
constexpr size_t kWholeGridRows = 500;

// The statement kept for the export; the summary's has always had two blanks before "from".
std::string statementOf(const GridQuery& query) {
    std::string sql = "select " + query.columns + (query.groupBy.empty() ? " " : "  ") + "from " +
                      query.table + " where " + query.where;
    if (!query.groupBy.empty()) sql += " group by " + query.groupBy;
    return sql + " order by " + query.orderBy;
}

}  // namespace

std::string QzFk::select(const FieldMap& fields) {
    return select(fields, nullptr);
}

std::string QzFk::sum(const FieldMap& fields) {
    return sum(fields, nullptr);
}

std::string QzFk::select(const FieldMap& fields, PagedGrids* grids) {
    statement_.clear();
    std::string where = condition(fields);
    // Without any criterion the whole ledger would be listed: ask for one instead.
    if (where.empty()) return message(kNoCriterion);
    GridQuery query;
    query.dictionaryTable = captionTable(fields);
    query.columns =
        "lb5,lb6,lb7,km1,km2,lb9,lb8,dw1,dw2,lb1,lb2,lb3,lb4,HTJE,JSJE,SNYE,XZYFK,XZFK,"
        "QMYE,FKRQ,FKZL,SFJE,SH,BZ";
    query.table = "B_CYFKB";
    query.where = where;
    query.orderBy = "lb6,lb9";
    query.key = "dm";
    return grid(query, grids);
}

std::string QzFk::sum(const FieldMap& fields, PagedGrids* grids) {
    statement_.clear();
    std::string first = fieldOf(fields, "HZTJ");
    if (first.empty()) return message(kNoGrouping);
    if (!kGroupingColumns.count(first)) return message(kBadGrouping);
    std::string grouping = first;
    for (const char* name : {"HZTJ2", "HZTJ3", "HZTJ4"}) {
        std::string value = fieldOf(fields, name);
        if (value.empty()) continue;
        if (!kGroupingColumns.count(value)) return message(kBadGrouping);
        grouping += "," + value;
    }
    std::string where = condition(fields);
    if (where.empty()) return message(kNoCriterion);
    GridQuery query;
    query.dictionaryTable = captionTable(fields);
    query.columnList = grouping + ",HTJE,JSJE,SNYE,XZYFK,XZFK,QMYE,SFJE";
    query.columns =
        grouping + ",sum(HTJE),sum(JSJE),sum(SNYE),sum(XZYFK),sum(XZFK),sum(QMYE),sum(SFJE)";
    query.table = "B_CYFKB";
    query.where = where;
    query.groupBy = grouping;
    query.orderBy = grouping;
    return grid(query, grids);
}

// The statement is kept for the export; a large result becomes a paged grid when the
// caller keeps paged grids, any other the whole grid.
std::string QzFk::grid(const GridQuery& query, PagedGrids* grids) {
    statement_ = statementOf(query);
    if (grids != nullptr) {
        std::unique_ptr<PagedGrid> paged = PagedGrid::open(session_, query);
        if (paged && paged->rowCount() > kWholeGridRows) return grids->keep(std::move(paged));
        // A small summary is laid out whole from the groups already read.
        if (paged && paged->keepsEveryRow()) return paged->wholeGrid();
    }
    return buildResultGrid(session_, statement_, query.dictionaryTable, query.columnList);
}
