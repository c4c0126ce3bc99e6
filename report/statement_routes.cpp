// The statement of account's routes: the page's statement and its PDF.
#include <filesystem>

#include "report/company_line.h"
#include "report/report_qz.h"
#include "report/spreadsheet.h"
#include "report/statement_of_account.h"
#include "report/statement_pdf.h"

// `html` is set only when the fields pass; otherwise `message` carries the reason for the user.
bool ReportQZ::dzd(const FieldMap& fields, const std::string& programFolder, std::string& html,
                   std::string& message) {
    Statement statement;
    if (!buildStatement(session_, fields, readCompanyLine(programFolder), statement, message))
        return false;
    html = statementHtml(statement);
    return true;
}

bool ReportQZ::dzdPdf(const FieldMap& fields, const std::string& programFolder,
                      std::string& pathUtf8, bool& opened, std::string& message) {
    // `opened` is cleared first so every failure path reports false.
    opened = false;
    Statement statement;
    if (!buildStatement(session_, fields, readCompanyLine(programFolder), statement, message))
        return false;
    const std::filesystem::path folder = std::filesystem::path(programFolder) / "statements";
    std::error_code error;
    // Errors from create_directories are gathered in `error` and not checked; a missing folder
    // surfaces as the write failure below.
    std::filesystem::create_directories(folder, error);
    pathUtf8 = (folder / statementFileName(statement)).string();
    if (!writeStatementPdf(statement, pathUtf8)) {
        message = "对账单PDF文件不能写入，请检查程序目录的statements文件夹。";
        return false;
    }
    // A PDF that no viewer could open still counts as success; the caller receives the path and
    // `opened` as false.
    opened = openPdfFile(pathUtf8);
    return true;
}
