#include "dispatch/dispatcher.h"

#include <sys/stat.h>

#include <utility>

#include "beans/category_lists.h"
#include "beans/login.h"
#include "beans/xml_tree.h"
#include "db/change_record.h"
#include "db/gbk.h"
#include "db/html_escape.h"
#include "db/sql_tools.h"
#include "dispatch/page_document.h"
#include "ledger/qzfk.h"
#include "maint/backup.h"
#include "report/report_qz.h"
#include "report/spreadsheet.h"

namespace {

const char* const kPasswordPage = "passwd.htm";

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file name directly in the program folder: no separators, no parent reference.
// Checked on the UTF-8 form, where no byte of a Chinese character looks like "\".
bool isPlainFileName(const std::string& nameUtf8) {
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

void BeanDispatcher::capturePostedForm(PageDocument& document, const std::string& postedBody) {
    std::size_t at = postedBody.find("title=");
    if (at == std::string::npos) return;
    std::size_t start = at + 6;
    std::size_t amp = postedBody.find('&', start);
    std::string page =
        amp == std::string::npos ? std::string() : postedBody.substr(start, amp - start);
    fieldMap_ = document.readPageFields(page);
}

bool BeanDispatcher::userBeans(PageDocument& document, const std::string& page,
                               const std::string& bean, const std::string& method,
                               const std::string& param) {
    auto readPage = [&](const std::string& name) { fieldMap_ = document.readPageFields(name); };
    auto copyToSession = [&] {
        for (const auto& [key, value] : fieldMap_) sessionMap_[key] = value;
    };

    if (bean == "Login") {
        Login login(session_, loggedInUser_);
        if (method == "loginCheck") {
            bool ok = login.loginCheck(param);
            if (ok) adoptUser(Login::userOf(param));
            return ok;
        }
        if (method == "isAdmin") return loggedInUser_ == "admin";
        if (method == "option") {
            document.setElementHtml(kPasswordPage, "userList3", login.userList3());
            document.setElementHtml(kPasswordPage, "userList4", login.userList4());
            document.setInputValue(kPasswordPage, "currentUser", loggedInUser_);
            return false;
        }
        using Operation = bool (Login::*)(const FieldMap&, std::string&);
        Operation operation = method == "insert"   ? &Login::insert
                              : method == "update" ? &Login::update
                              : method == "del"    ? &Login::del
                                                   : nullptr;
        if (operation == nullptr) return false;
        readPage(kPasswordPage);
        std::string message;
        bool ok = (login.*operation)(fieldMap_, message);
        document.setInputValue(kPasswordPage, "message", message);
        return ok;
    }

    if (bean == "LB") {
        const std::string& n = param;
        bool known = method == "option" || method == "option2" || method == "option3" ||
                     method == "add" || method == "del" || method == "upd";
        if (!known || !LB::validListNumber(n)) return false;
        LB lb(session_);
        if (method == "option") {
            document.setElementHtml(page, "divLB", lb.option(n));
            return false;
        }
        if (method == "option2") {
            document.setElementHtml(page, "lb" + n + "Div", lb.option2(n));
            return false;
        }
        if (method == "option3") {
            document.setElementHtml(page, "lb" + n + "Div", lb.option3(n));
            return false;
        }
        readPage(page);
        if (method == "add") return lb.add(n, fieldMap_);
        if (method == "del") return lb.del(n, fieldMap_);
        return lb.upd(n, fieldMap_);
    }

    if (bean == "SQLTools") {
        if (method == "getExcelFields") {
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
            if (builtStatements_.count(param) == 0 || namesChangeRecord(param)) return false;
            if (exportQueryToSpreadsheet(session_, param, programFolder_))
                reportOpened(document, page, "导出文件", programFolder_ + "/1.htm");
            else
                reportNotOpened(document, page, programFolder_ + "/1.htm");
            return false;
        }
        if (method == "openMB") {
            std::string name = gbkToUtf8(param);
            if (!isPlainFileName(name)) return false;
            std::string path = programFolder_ + "/" + name;
            if (isRegularFile(path) && !openInSpreadsheet(path))
                reportNotOpened(document, page, path);
            return false;
        }
        if (method == "getFiles") {
            document.setElementHtml(page, "bfDiv", backupSlotList(session_, "bfDiv", "bfList"));
            document.setElementHtml(page, "reDiv", backupSlotList(session_, "reDiv", "reList"));
            return false;
        }
        if (method == "backup") return isBackupSlotName(param) && backupDatabase(session_, param);
        if (method == "Restore") {
            // Why a restore was refused, for the page to show (on a server: others attached).
            std::string refusal;
            const bool restored =
                isBackupSlotName(param) && restoreDatabase(session_, param, refusal);
            document.setElementHtml(page, "reWhy", htmlEscape(refusal));
            return restored;
        }
        return false;
    }

    if (bean == "session") {
        if (method == "set") {
            copyToSession();
            return false;
        }
        if (method == "ysMsg") {
            document.setElementHtml(page, "msgDiv",
                                    "<div id=msgDiv>" + htmlEscape(sessionMap_["LIST"]) + "</div>");
            return false;
        }
        return false;
    }

    if (bean == "QzFk") {
        QzFk ledger(session_, programFolder_);
        if (method == "insertPL2") {
            readPage(page);
            std::string why;
            bool ok = ledger.insertPL2(fieldMap_, &why);
            document.setInputValue(page, "message", why);
            return ok;
        }
        if (method == "insertPL") {
            document.setElementHtml(page, "main",
                                    "<div id=main>" + ledger.insertPL(fieldMap_) + "</div>");
            return false;
        }
        if (method == "select" || method == "sum") {
            std::string html = method == "select" ? ledger.select(fieldMap_, &grids_)
                                                  : ledger.sum(fieldMap_, &grids_);
            document.setElementHtml(page, "main", html);
            const std::string& statement = ledger.lastStatement();
            document.setInputValue(page, "SQL", statement);
            if (!statement.empty()) builtStatements_.insert(statement);
            return false;
        }
        if (method == "getList" || method == "getList2") {
            if (method == "getList") {
                readPage(page);
                copyToSession();
            }
            const FieldMap& fields = method == "getList" ? fieldMap_ : sessionMap_;
            document.setElementHtml(page, "listDiv",
                                    "<div id=listDiv>" + ledger.getList(fields) + "</div>");
            return false;
        }
        if (method == "getSum") {
            readPage(page);
            TextList sums = ledger.getSum(fieldMap_);
            if (sums.size() == 5) {
                static const char* const ids[] = {"SNYE", "YFK_LJ", "YFK_HJ", "FK_HJ", "QMYE_HJ"};
                for (std::size_t i = 0; i < 5; ++i) document.setInputValue(page, ids[i], sums[i]);
            }
            return false;
        }
        if (method == "add") {
            readPage(page);
            std::string key;
            bool ok = ledger.add(fieldMap_, key);
            document.setInputValue(page, "DM", key);
            document.setInputValue(page, "message", ledger.refusal());
            return ok;
        }
        if (method == "update") {
            readPage(page);
            const bool ok = ledger.update(fieldMap_);
            document.setInputValue(page, "message", ledger.refusal());
            return ok;
        }
        if (method == "search") {
            readPage(page);
            document.setInputValue(page, "message", ledger.search(fieldMap_));
            return false;
        }
        if (method == "del") {
            readPage(page);
            // Why a line was not deleted, for the page's failure message; empty on success.
            std::string refusal;
            const bool deleted = ledger.del(fieldMap_, refusal);
            document.setInputValue(page, "message", refusal);
            return deleted;
        }
        if (method == "mx") {
            readPage(page);
            fieldMap_["YF"] = fieldOf(fieldMap_, "LB6");
            for (const char* key : {"LB6", "LB1", "LB2", "LB3", "LB4", "DW1", "DW2", "KM2"})
                fieldMap_[key] = "";
            document.setElementHtml(page, "main", ledger.select(fieldMap_, &grids_));
            return false;
        }
        if (method == "kn" || method == "sh" || method == "resh") {
            readPage(page);
            const bool ok = method == "kn"   ? ledger.kn(fieldMap_)
                            : method == "sh" ? ledger.sh(fieldMap_)
                                             : ledger.resh(fieldMap_);
            // Why it was refused when another user was in the way; the page shows it.
            document.setInputValue(page, "message", ledger.refusal());
            return ok;
        }
        return false;
    }

    if (bean == "ReportQZ") {
        if (method != "rpA") return reportPages(document, page, method);
        ReportQZ report(session_);
        if (method == "rpA") {
            readPage(page);
            if (report.rpA(fieldMap_, programFolder_))
                reportOpened(document, page, "报表", programFolder_ + "/1.htm");
            else
                reportNotOpened(document, page, programFolder_ + "/1.htm");
        }
        return false;
    }

    if (bean == "dw" || bean == "km") {
        XmlTree tree(session_, bean);
        const bool units = bean == "dw";
        if (method == "isLand") {
            document.setElementHtml(page, bean + "Xml", tree.isLand());
            return false;
        }
        if (method == "option") {
            std::string target;
            std::string html = tree.option(param, target);
            document.setElementHtml(page, target, html);
            return false;
        }
        if (method == "option2") {
            document.setElementHtml(page, bean + param + "Div", tree.option2(param));
            return false;
        }
        if (units && method == "optionPoint") {
            std::string target;
            std::string html = tree.optionPoint(param, target);
            document.setElementHtml(page, target, html);
            return false;
        }
        if (!units && method == "optionPoint2") {
            document.setElementHtml(page, "km2Div", tree.optionPoint2(param));
            return false;
        }
        if (method == "add") {
            readPage(bean + ".htm");
            return tree.add(fieldMap_);
        }
        if (method == "del") return tree.del(param);
        if (method == "re") return tree.re();
        return false;
    }

    return false;
}

bool BeanDispatcher::gridRows(int grid, size_t from, size_t count, std::string& html) {
    const PagedGrid* paged = grids_.find(grid);
    if (paged == nullptr) return false;
    html = paged->rows(session_, from, count);
    return true;
}

TextList BeanDispatcher::pickNames(const std::string& list, const std::string& typed, size_t most) {
    return LB(session_).pick(list, typed, most);
}
