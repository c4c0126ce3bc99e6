/*
 * Builds one counterparty's statement of account from B_CYFKB and renders it as HTML.
 * buildStatement checks the page's fields, takes the opening balance from the rows of month "00",
 * then walks months "01" up to the last month in order. Each row's QMYE is added to a running
 * balance, and all amounts are held in hundredths. The caption and amount helpers are also used by
 * the PDF rendering, so both outputs show the same texts.
 */
#include "report/statement_of_account.h"

#include <cstdio>

#include "db/html_escape.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"
#include "report/counterparty_months.h"

namespace {

// "2014-3-5" as the session renders a date, written "2014-03-05".
std::string paddedDate(const std::string& text) {
    // Text that does not start with three dash-separated numbers comes back unchanged. Anything
    // after the day, such as a time, is dropped.
    int y = 0, m = 0, d = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d", &y, &m, &d) != 3) return text;
    char out[16];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", y, m, d);
    return out;
}

bool checkFields(const FieldMap& fields, std::string& message) {
    // All five fields are required, and the first empty one ends the check with one shared
    // message.
    for (const char* name : {"LB5", "LB6", "LB7", "KM1", "LB9"}) {
        if (fieldOf(fields, name).empty()) {
            message = "年份、月份、账套、科目和付（收）款方都不能为空，请重新选择。";
            return false;
        }
    }
    const std::string side = fieldOf(fields, "KM1");
    // The side must be exactly 应付 or 应收, and a month for which monthNumber gives 0 is refused.
    if (monthNumber(fieldOf(fields, "LB6")) == 0 || (side != "应付" && side != "应收")) {
        message = "月份或科目不正确，请重新选择。";
        return false;
    }
    return true;
}

std::string cell(const std::string& text, bool right = false) {
    return std::string(right ? "<td align=right nowrap>" : "<td>") +
           (text.empty() ? "&nbsp;" : text) + "</td>";
}

}  // namespace

bool buildStatement(SQLTools& session, const FieldMap& fields, const std::string& company,
                    Statement& st, std::string& message) {
    if (!checkFields(fields, message)) return false;
    // Resetting keeps a reused Statement from carrying lines or totals of an earlier call.
    st = Statement();
    st.company = company;
    st.year = fieldOf(fields, "LB5");
    st.lastMonth = fieldOf(fields, "LB6");
    st.book = fieldOf(fields, "LB7");
    st.side = fieldOf(fields, "KM1");
    st.counterparty = fieldOf(fields, "LB9");
    // Every value goes through sqlQuote; the same filter serves both the opening query and the
    // lines query.
    const std::string where = " from B_CYFKB where lb5=" + sqlQuote(st.year) +
                              " and lb7=" + sqlQuote(st.book) + " and km1=" + sqlQuote(st.side) +
                              " and lb9=" + sqlQuote(st.counterparty);
    st.opening = sumHundredths(session.queryValue("select sum(qmye)" + where + " and lb6='00'"));
    // Months are compared as strings, so they must be two-digit ("05" sorts before "10"). Lines
    // are ordered by month, then payment date, then dm.
    const ResultTable rows = session.queryTable("select lb6,fkrq,lb8,bz,xzyfk,xzfk,qmye" + where +
                                                " and lb6>'00' and lb6<=" + sqlQuote(st.lastMonth) +
                                                " order by lb6,fkrq,dm");
    long long balance = st.opening;
    // Row 0 is the header. Rows with fewer than seven cells are skipped.
    for (size_t r = 1; r < rows.size(); ++r) {
        const TextList& row = rows[r];
        if (row.size() < 7) continue;
        StatementLine line;
        // A line without a payment date shows year and month, such as "2014-05".
        line.date = row[1].empty() ? st.year + "-" + row[0] : paddedDate(row[1]);
        line.project = row[2];
        line.remark = row[3];
        line.due = sumHundredths(row[4]);
        line.paid = sumHundredths(row[5]);
        // The balance adds QMYE rather than due minus paid. An opening of 10000 plus a QMYE of
        // 2500 gives 12500, shown as the balance of that line.
        balance += sumHundredths(row[6]);
        line.balance = balance;
        st.totalDue += line.due;
        st.totalPaid += line.paid;
        st.lines.push_back(line);
    }
    st.closing = balance;
    return true;
}

std::string dueCaption(const Statement& st) {
    return st.side == "应付" ? "新增应付款" : "新增应收款";
}

std::string paidCaption(const Statement& st) {
    return st.side == "应付" ? "已付款" : "已收款";
}

std::string periodText(const Statement& st) {
    return st.year + "年01月至" + st.lastMonth + "月";
}

std::string balanceText(long long hundredths) {
    return hundredths == 0 ? std::string("0.00") : shownHundredths(hundredths);
}

std::string amountText(long long hundredths) {
    return hundredths == 0 ? std::string() : shownHundredths(hundredths);
}

// The date and the amounts are not escaped, while project, remark and the heading texts are.
std::string statementHtml(const Statement& st) {
    std::string out = "<div id=statement><div class=company>" + htmlEscape(st.company) +
                      "</div><h2>往来对账单</h2><p class=period>对方单位：" +
                      htmlEscape(st.counterparty) + "　　期间：" + htmlEscape(periodText(st)) +
                      "　　账套：" + htmlEscape(st.book) + "　　科目：" + htmlEscape(st.side) +
                      "</p>\n<table class=grid id=statementTable><tr><th>日期</th><th>项目</th>"
                      "<th>摘要</th><th>" +
                      dueCaption(st) + "</th><th>" + paidCaption(st) + "</th><th>余额</th></tr>\n";
    // The opening balance fills only the balance column; its caption spans the other five columns.
    out += "<tr class=opening><td colspan=5>期初余额</td>" + cell(balanceText(st.opening), true) +
           "</tr>\n";
    for (const auto& line : st.lines) {
        out += "<tr>" + cell(line.date) + cell(htmlEscape(line.project)) +
               cell(htmlEscape(line.remark)) + cell(amountText(line.due), true) +
               cell(amountText(line.paid), true) + cell(balanceText(line.balance), true) +
               "</tr>\n";
    }
    // The totals row sums the due and paid columns of the listed lines, and its balance is the
    // closing balance.
    out += "<tr class=total><td colspan=3>本期合计</td>" + cell(amountText(st.totalDue), true) +
           cell(amountText(st.totalPaid), true) + cell(balanceText(st.closing), true) + "</tr>\n";
    out += "</table>\n<p class=closing>期末余额：<span id=closingBalance>" +
           balanceText(st.closing) +
           "</span></p>\n<table class=confirm><tr><td>本单位确认人：</td><td>日期：</td>"
           "<td>对方单位确认人：</td><td>日期：</td></tr></table></div>";
    return out;
}
