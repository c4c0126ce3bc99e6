// The report pages' routes of bean ReportQZ: ageing, statement of account, overview.
// They read the page's fields for themselves and leave the captured field map alone: the
// overview runs as the landing page loads, right after a form may have been captured.
#include "db/gbk.h"
#include "db/html_escape.h"
#include "dispatch/dispatcher.h"
#include "dispatch/page_document.h"
#include "report/change_log.h"
#include "report/company_line.h"
#include "report/overview.h"
#include "report/report_qz.h"

namespace {

// The page is told where a file was saved when nothing could open it.
void reportSavedAt(PageDocument& document, const std::string& page, const std::string& text,
                   const std::string& pathUtf8) {
    // The path goes through utf8ToGbk before it is joined to the message, and the whole text is
    // escaped, so markup characters in a path show as plain text.
    document.setElementHtml(page, "openMsg", htmlEscape(text + utf8ToGbk(pathUtf8)));
}

}  // namespace

// Serves dzd, which renders the statement into the main element, and dzdPdf, which saves a PDF;
// any method other than "dzd" takes the PDF branch.
bool BeanDispatcher::statementOfAccount(PageDocument& document, const std::string& page,
                                        const std::string& method) {
    // Fields are read afresh from the page; the captured field map is neither read nor changed.
    const FieldMap fields = document.readPageFields(page);
    ReportQZ report(session_);
    std::string html, message, pathUtf8;
    bool opened = false;
    bool ok = method == "dzd" ? report.dzd(fields, programFolder_, html, message)
                              : report.dzdPdf(fields, programFolder_, pathUtf8, opened, message);
    if (ok && method == "dzd") document.setElementHtml(page, "main", html);
    // A PDF that was saved but could not be opened leaves its saved path in openMsg.
    if (ok && method == "dzdPdf" && !opened)
        reportSavedAt(document, page, "没有找到可以打开PDF文件的程序，文件已保存为：", pathUtf8);
    // The message is written on success and failure alike, so any earlier message is replaced.
    document.setInputValue(page, "message", message);
    return ok;
}

bool BeanDispatcher::changeLog(PageDocument& document, const std::string& page,
                               const std::string& method) {
    // Only the login "admin" passes; any other user, including an empty name, gets the refusal and
    // false.
    if (loggedInUser_ != "admin") {
        document.setInputValue(page, "message", "只有管理员admin可以查看操作日志。");
        return false;
    }
    // czrzOption only fills the action and user selects and reports success without querying the
    // log.
    if (method == "czrzOption") {
        document.setElementHtml(page, "czlxDiv", changeActionSelect());
        document.setElementHtml(page, "czyhDiv", changeUserSelect(session_));
        return true;
    }
    std::string html, message;
    const bool ok = changeLogGrid(session_, document.readPageFields(page), &grids_, html, message);
    // The main area is replaced only when the grid was built; the message is set either way.
    if (ok) document.setElementHtml(page, "main", html);
    document.setInputValue(page, "message", message);
    return ok;
}

bool BeanDispatcher::reportPages(PageDocument& document, const std::string& page,
                                 const std::string& method) {
    // Both change-log methods are handled before a ReportQZ is constructed.
    if (method == "czrz" || method == "czrzOption") return changeLog(document, page, method);
    ReportQZ report(session_);
    if (method == "aging" || method == "agingExport") {
        const FieldMap fields = document.readPageFields(page);
        std::string html, message;
        bool ok = method == "aging" ? report.aging(fields, html, message)
                                    : report.agingExport(fields, programFolder_, message);
        if (ok && method == "aging") document.setElementHtml(page, "main", html);
        // A failed export with an empty message gets the saved-at notice, with the fixed path
        // programFolder_ + "/1.htm".
        if (!ok && message.empty())
            reportSavedAt(document, page, "没有找到可以打开表格文件的程序，文件已保存为：",
                          programFolder_ + "/1.htm");
        document.setInputValue(page, "message", message);
        return ok;
    }
    if (method == "dzd" || method == "dzdPdf") return statementOfAccount(document, page, method);
    if (method == "overview") {
        const FieldMap fields = document.readPageFields(page);
        // The overview is built from the LB5 and LB7 fields and stored in the overviewData input.
        document.setInputValue(
            page, "overviewData",
            overviewJson(session_, fieldOf(fields, "LB5"), fieldOf(fields, "LB7")));
        return true;
    }
    if (method == "company") {
        document.setInputValue(page, "GSMC", readCompanyLine(programFolder_));
        // company returns false even after filling GSMC; only saveCompany returns a real success
        // result.
        return false;
    }
    if (method == "saveCompany") {
        const FieldMap fields = document.readPageFields(page);
        return saveCompanyLine(programFolder_, fieldOf(fields, "GSMC"));
    }
    // An unknown method leaves the page unchanged and returns false.
    return false;
}
