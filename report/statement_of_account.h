#pragma once
// The statement of account of one counterparty: its opening balance, every line of months
// "01" up to the last month with the running balance, and the closing balance.
#include <string>
#include <vector>

#include "db/text_types.h"

class SQLTools;

struct StatementLine {
    std::string date;  // FKRQ as yyyy-mm-dd, or year-month when the line has no date
    std::string project;
    std::string remark;
    long long due = 0;  // hundredths
    long long paid = 0;
    long long balance = 0;  // running balance after the line
};

struct Statement {
    std::string company;  // the program's own company line
    std::string counterparty;
    std::string year;
    std::string lastMonth;
    std::string book;
    std::string side;
    long long opening = 0;
    std::vector<StatementLine> lines;
    long long totalDue = 0;
    long long totalPaid = 0;
    long long closing = 0;
};

// From LB5, LB6 (last month), LB7, KM1 and LB9, all required; false with a message for
// the user otherwise. The running balance adds each line's QMYE to the opening balance.
bool buildStatement(SQLTools& session, const FieldMap& fields, const std::string& company,
                    Statement& statement, std::string& message);

// Captions of the side: the newly due and paid columns.
std::string dueCaption(const Statement& statement);
std::string paidCaption(const Statement& statement);
// "2014年01月至05月".
std::string periodText(const Statement& statement);
// A balance always shows ("0.00" for zero); other amounts are blank when zero.
std::string balanceText(long long hundredths);
std::string amountText(long long hundredths);

// The statement for the page's element `main`.
std::string statementHtml(const Statement& statement);
