/*
 * Routes page calls to the beans by bean name and method, writing their output into the
 * PageDocument. The dispatcher keeps the fields last read from a page, the fields copied for later
 * pages, the logged-in user, the statements openExcel may run, and paged grids. State copies all
 * of these but the grids, so another dispatcher can continue from them. Methods that only fill the
 * page, such as option, answer false; those that change data answer the bean's result.
 */
#include "dispatch/dispatcher.h"

#include <sys/stat.h>

#include <map>
#include <utility>

#include "beans/category_lists.h"
#include "beans/login.h"
#include "beans/xml_tree.h"
#include "db/change_record.h"
#include "db/gbk.h"
#include "db/html_escape.h"
#include "db/sql_tools.h"
#include "dispatch/page_document.h"
#include "maint/backup.h"
#include "report/report_qz.h"
#include "report/spreadsheet.h"

namespace {

const char* const kPasswordPage = "passwd.htm";

// A path that stat cannot reach, or a directory, counts as no file.
bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file name directly in the program folder: no separators, no parent reference.
// Checked on the UTF-8 form, where no byte of a Chinese character looks like "\".
bool isPlainFileName(const std::string& nameUtf8) {
    // Rejects "a/b.xls" and "..\x", and also any name containing "..", even "a..b.xls".
    return !nameUtf8.empty() && nameUtf8.find('/') == std::string::npos &&
           nameUtf8.find('\\') == std::string::npos && nameUtf8.find("..") == std::string::npos;
}

// The page is told when a file was written but nothing could open it.
void reportNotOpened(PageDocument& document, const std::string& page, const std::string& pathUtf8) {
    document.setElementHtml(
        page, "openMsg",
        htmlEscape("没有找到可以打开表格文件的程序，文件已保存为：" + utf8ToGbk(pathUtf8)));
}

// The page is told what a route produced, where, and that it was opened.
void reportOpened(PageDocument& document, const std::string& page, const std::string& what,
                  const std::string& pathUtf8) {
    document.setElementHtml(page, "doneMsg",
                            htmlEscape(what + "已生成并在表格程序中打开：" + utf8ToGbk(pathUtf8)));
}

}  // namespace

BeanDispatcher::BeanDispatcher(SQLTools& session, std::string programFolder)
    : session_(session), programFolder_(std::move(programFolder)) {}

// Goes through adoptUser rather than assigning, so a different user's grids are dropped and the
// session records the new user in its changes; the grids themselves are never carried over.
void BeanDispatcher::adoptState(State state) {
    fieldMap_ = std::move(state.fieldMap);
    sessionMap_ = std::move(state.sessionMap);
    builtStatements_ = std::move(state.builtStatements);
    adoptUser(state.loggedInUser);
}

void BeanDispatcher::adoptUser(const std::string& user) {
    // Another user does not read on in the grids the last one was shown (the change log).
    if (user != loggedInUser_) grids_ = PagedGrids();
    loggedInUser_ = user;
    session_.setChangeUser(user);
}

// The page name is the text between "title=" and the next "&": "a=1&title=km.htm&x=2" reads the
// fields of km.htm. A body without "title=" leaves the field map alone, and one with no "&" after
// it reads the page named "".
void BeanDispatcher::capturePostedForm(PageDocument& document, const std::string& postedBody) {
    std::size_t at = postedBody.find("title=");
    if (at == std::string::npos) return;
    // 6 is the length of "title=".
    std::size_t start = at + 6;
    std::size_t amp = postedBody.find('&', start);
    std::string page =
        amp == std::string::npos ? std::string() : postedBody.substr(start, amp - start);
    fieldMap_ = document.readPageFields(page);
}

bool BeanDispatcher::userBeans(PageDocument& document, const std::string& page,
                               const std::string& bean, const std::string& method,
                               const std::string& param) {
    using Route = bool (BeanDispatcher::*)(const PageCall&);
    // Built once, on the first call. dw and km share one handler, which tells them apart by the
    // bean name; an unknown bean answers false without touching the page.
    static const std::map<std::string, Route> routes = {
        {"Login", &BeanDispatcher::loginRoute},   {"LB", &BeanDispatcher::categoryListRoute},
        {"SQLTools", &BeanDispatcher::fileRoute}, {"session", &BeanDispatcher::sessionRoute},
        {"QzFk", &BeanDispatcher::ledgerRoute},   {"ReportQZ", &BeanDispatcher::reportRoute},
        {"dw", &BeanDispatcher::treeRoute},       {"km", &BeanDispatcher::treeRoute}};
    const auto route = routes.find(bean);
    if (route == routes.end()) return false;
    return (this->*route->second)(PageCall{document, page, bean, method, param});
}

void BeanDispatcher::readPage(PageDocument& document, const std::string& page) {
    fieldMap_ = document.readPageFields(page);
}

void BeanDispatcher::copyToSession() {
    for (const auto& [key, value] : fieldMap_) sessionMap_[key] = value;
}

// User management reads and writes passwd.htm whatever page made the call.
bool BeanDispatcher::loginRoute(const PageCall& call) {
    const std::string& method = call.method;
    Login login(session_, loggedInUser_);
    if (method == "loginCheck") {
        // Only a successful check changes the user, whose name Login::userOf takes from the same
        // param.
        bool ok = login.loginCheck(call.param);
        if (ok) adoptUser(Login::userOf(call.param));
        return ok;
    }
    // Only the literal user name "admin" counts as administrator.
    if (method == "isAdmin") return loggedInUser_ == "admin";
    if (method == "option") {
        call.document.setElementHtml(kPasswordPage, "userList3", login.userList3());
        call.document.setElementHtml(kPasswordPage, "userList4", login.userList4());
        call.document.setInputValue(kPasswordPage, "currentUser", loggedInUser_);
        return false;
    }
    using Operation = bool (Login::*)(const FieldMap&, std::string&);
    // The three changing methods share one signature, so one is picked as a member pointer and run
    // after the password page's fields are read. The message is written to the page whether or not
    // the change succeeded.
    Operation operation = method == "insert"   ? &Login::insert
                          : method == "update" ? &Login::update
                          : method == "del"    ? &Login::del
                                               : nullptr;
    if (operation == nullptr) return false;
    readPage(call.document, kPasswordPage);
    std::string message;
    bool ok = (login.*operation)(fieldMap_, message);
    call.document.setInputValue(kPasswordPage, "message", message);
    return ok;
}

// The param is the list's number; a call on no list of the nine changes nothing.
bool BeanDispatcher::categoryListRoute(const PageCall& call) {
    const std::string& method = call.method;
    const std::string& n = call.param;
    bool known = method == "option" || method == "option2" || method == "option3" ||
                 method == "add" || method == "del" || method == "upd";
    // The method and list number are checked before an LB is built, so a bad call touches neither
    // the page nor the database.
    if (!known || !LB::validListNumber(n)) return false;
    LB lb(session_);
    if (method == "option") {
        call.document.setElementHtml(call.page, "divLB", lb.option(n));
        return false;
    }
    if (method == "option2" || method == "option3") {
        // The target element is named after the list number: list "3" fills "lb3Div".
        call.document.setElementHtml(call.page, "lb" + n + "Div",
                                     method == "option2" ? lb.option2(n) : lb.option3(n));
        return false;
    }
    // The changing methods act on the fields the page holds now.
    readPage(call.document, call.page);
    if (method == "add") return lb.add(n, fieldMap_);
    if (method == "del") return lb.del(n, fieldMap_);
    return lb.upd(n, fieldMap_);
}

// Files of the program folder: an import workbook's fields, the query's export, the
// templates, and the backup slots.
bool BeanDispatcher::fileRoute(const PageCall& call) {
    const std::string& method = call.method;
    PageDocument& document = call.document;
    const std::string& page = call.page;
    if (method == "getExcelFields") {
        // The path is the one captured from the page earlier. It is written back together with the
        // field list, which is empty when the workbook cannot be read.
        std::string path = fieldOf(fieldMap_, "EFile_Path");
        std::string list;
        try {
            list = workbookFieldList(path, programFolder_);
        } catch (const WorkbookError&) {
            list.clear();  // a file that is no readable workbook has no field list
        }
        document.setInputValue(page, "EFile_Path", path);
        document.setInputValue(page, "Field_List", list);
        return false;
    }
    if (method == "openExcel") {
        // Only a statement that this program built for the query pages is run.
        if (builtStatements_.count(call.param) == 0 || namesChangeRecord(call.param)) return false;
        // The export lands in programFolder_/1.htm either way; the message tells whether a program
        // opened it.
        if (exportQueryToSpreadsheet(session_, call.param, programFolder_))
            reportOpened(document, page, "导出文件", programFolder_ + "/1.htm");
        else
            reportNotOpened(document, page, programFolder_ + "/1.htm");
        return false;
    }
    if (method == "openMB") {
        // The name arrives in GBK and is checked and used in UTF-8. A missing file is skipped
        // silently; only a failure to open an existing file is reported.
        std::string name = gbkToUtf8(call.param);
        if (!isPlainFileName(name)) return false;
        std::string path = programFolder_ + "/" + name;
        if (isRegularFile(path) && !openInSpreadsheet(path)) reportNotOpened(document, page, path);
        return false;
    }
    if (method == "getFiles") {
        document.setElementHtml(page, "bfDiv", backupSlotList(session_, "bfDiv", "bfList"));
        document.setElementHtml(page, "reDiv", backupSlotList(session_, "reDiv", "reList"));
        return false;
    }
    const std::string& slot = call.param;
    // The slot name is validated before any backup or restore runs.
    if (method == "backup") return isBackupSlotName(slot) && backupDatabase(session_, slot);
    if (method == "Restore") {
        // Why a restore was refused, for the page to show (on a server: others attached).
        std::string refusal;
        const bool restored = isBackupSlotName(slot) && restoreDatabase(session_, slot, refusal);
        // reWhy is rewritten on every restore call, so an old refusal does not linger. It holds
        // the text restoreDatabase left, and stays empty for an invalid slot.
        document.setElementHtml(page, "reWhy", htmlEscape(refusal));
        return restored;
    }
    return false;
}

// set keeps the captured fields for later pages; ysMsg shows the kept message list.
bool BeanDispatcher::sessionRoute(const PageCall& call) {
    // Both checks run independently, and the route always answers false.
    if (call.method == "set") copyToSession();
    if (call.method == "ysMsg")
        call.document.setElementHtml(
            call.page, "msgDiv", "<div id=msgDiv>" + htmlEscape(sessionMap_["LIST"]) + "</div>");
    return false;
}

bool BeanDispatcher::reportRoute(const PageCall& call) {
    // Every method but rpA goes to reportPages, which decides its own answer.
    if (call.method != "rpA") return reportPages(call.document, call.page, call.method);
    ReportQZ report(session_);
    readPage(call.document, call.page);
    if (report.rpA(fieldMap_, programFolder_))
        reportOpened(call.document, call.page, "报表", programFolder_ + "/1.htm");
    else
        reportNotOpened(call.document, call.page, programFolder_ + "/1.htm");
    return false;
}

// Units (dw) and subjects (km): the bean is the tree's name.
bool BeanDispatcher::treeRoute(const PageCall& call) {
    const std::string& bean = call.bean;
    const std::string& method = call.method;
    const std::string& param = call.param;
    PageDocument& document = call.document;
    XmlTree tree(session_, bean);
    const bool units = bean == "dw";
    if (method == "isLand") {
        document.setElementHtml(call.page, bean + "Xml", tree.isLand());
        return false;
    }
    // optionPoint belongs to units only and optionPoint2 to subjects only; on the other tree they
    // fall through to false. option and optionPoint name their target element through the out
    // parameter.
    if (method == "option" || (units && method == "optionPoint")) {
        std::string target;
        std::string html =
            method == "option" ? tree.option(param, target) : tree.optionPoint(param, target);
        document.setElementHtml(call.page, target, html);
        return false;
    }
    if (method == "option2") {
        document.setElementHtml(call.page, bean + param + "Div", tree.option2(param));
        return false;
    }
    if (!units && method == "optionPoint2") {
        document.setElementHtml(call.page, "km2Div", tree.optionPoint2(param));
        return false;
    }
    if (method == "add") {
        // The fields come from the tree's own page, "dw.htm" or "km.htm", not from the calling
        // page.
        readPage(document, bean + ".htm");
        return tree.add(fieldMap_);
    }
    if (method == "del") return tree.del(param);
    if (method == "re") return tree.re();
    return false;
}

bool BeanDispatcher::gridRows(int grid, size_t from, size_t count, std::string& html) {
    const PagedGrid* paged = grids_.find(grid);
    // Grids are dropped when another user is adopted, so a stale grid number answers false and
    // leaves html untouched.
    if (paged == nullptr) return false;
    html = paged->rows(session_, from, count);
    return true;
}

TextList BeanDispatcher::pickNames(const std::string& list, const std::string& typed, size_t most) {
    // Each call builds a temporary LB on the session.
    return LB(session_).pick(list, typed, most);
}
