#include "report/change_log.h"

#include <memory>

#include "db/change_record.h"
#include "db/html_escape.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"
#include "report/paged_grid.h"
#include "report/paged_grids.h"
#include "report/result_grid.h"

namespace {

// Results up to this many rows are laid out whole, as on the query page.
constexpr size_t kWholeGridRows = 500;

const char kColumns[] = "CZSJ,CZYH,CZGZZ,CZLX,CZDM,CZQ,CZH";

// The action's shown name in place of its code.
std::string actionNameCase() {
    std::string sql = "case CZLX";
    for (const ChangeActionName& action : changeActionNames())
        sql += " when " + sqlQuote(action.code) + " then " + sqlQuote(action.name);
    return sql + " else CZLX end";
}

// The record as the grid shows it: the time to the second and the action's name; the time
// (T) and the action code (LX) stay for the filters.
std::string shownRecords() {
    return "(select ID,CZSJ T,CZLX LX,substring(cast(CZSJ as varchar(24)) from 1 for 19) CZSJ,"
           "CZYH,CZGZZ," +
           actionNameCase() + " CZLX,CZDM,CZQ,CZH from B_CZRZ) R";
}

bool isDigitsOf(const std::string& text, size_t from, size_t count) {
    for (size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// yyyy-mm-dd with a month 01 .. 12 and a day 01 .. 31 (the engine refuses other wrong days).
bool isDayText(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    if (!isDigitsOf(text, 0, 4) || !isDigitsOf(text, 5, 2) || !isDigitsOf(text, 8, 2)) return false;
    const int month = std::stoi(text.substr(5, 2)), day = std::stoi(text.substr(8, 2));
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool isActionCode(const std::string& code) {
    for (const ChangeActionName& action : changeActionNames())
        if (code == action.code) return true;
    return false;
}

// The condition of the filters that are set; false with `message` on a wrong filter.
bool filterCondition(const FieldMap& filters, std::string& where, std::string& message) {
    const std::string from = fieldOf(filters, "CZRQ1"), to = fieldOf(filters, "CZRQ2");
    const std::string user = fieldOf(filters, "CZYH"), action = fieldOf(filters, "CZLX");
    const std::string key = fieldOf(filters, "CZDM");
    if ((!from.empty() && !isDayText(from)) || (!to.empty() && !isDayText(to))) {
        message = "日期要写成 年-月-日，例如 2024-03-01。";
        return false;
    }
    if (!action.empty() && !isActionCode(action)) {
        message = "没有这种操作。";
        return false;
    }
    where = "1=1";
    if (!from.empty()) where += " and T>=cast(" + sqlQuote(from) + " as date)";
    if (!to.empty()) where += " and T<cast(" + sqlQuote(to) + " as date)+1";
    if (!user.empty()) where += " and CZYH=" + sqlQuote(user);
    if (!action.empty()) where += " and LX=" + sqlQuote(action);
    if (!key.empty()) where += " and CZDM starting with " + sqlQuote(key);
    return true;
}

}  // namespace

bool changeLogGrid(SQLTools& session, const FieldMap& filters, PagedGrids* grids, std::string& html,
                   std::string& message) {
    GridQuery query;
    if (!filterCondition(filters, query.where, message)) return false;
    query.dictionaryTable = "B_CZRZ";
    query.columns = kColumns;
    query.table = shownRecords();
    // Keys are drawn in the order of the changes: the newest has the greatest.
    query.orderBy = "ID desc";
    query.key = "ID";
    query.keyIsNumber = true;
    std::unique_ptr<PagedGrid> paged = PagedGrid::open(session, query);
    if (!paged) {
        message = "操作日志未能查询，请检查查询条件。";
        return false;
    }
    if (grids != nullptr && paged->rowCount() > kWholeGridRows) {
        html = grids->keep(std::move(paged));
        return true;
    }
    html = buildResultGrid(session,
                           "select " + query.columns + " from " + query.table + " where " +
                               query.where + " order by " + query.orderBy,
                           query.dictionaryTable, query.columns);
    return true;
}

std::string changeActionSelect() {
    std::string html = "<select name=CZLX size=1><option value=''>全部</option>";
    for (const ChangeActionName& action : changeActionNames())
        html += "<option value='" + htmlEscape(action.code) + "'>" + htmlEscape(action.name) +
                "</option>";
    return "<div id=czlxDiv>" + html + "</select></div>";
}

// Users with an account and users named in the record (an account since deleted).
std::string changeUserSelect(SQLTools& session) {
    return "<div id=czyhDiv>" +
           session.selectList("CZYH", " size=1 ",
                              "select u,u from (select USERNAME u from ACL union select CZYH"
                              " from B_CZRZ where CZYH is not null) order by 1") +
           "</div>";
}
