#include "beans/login.h"

#include "db/html_escape.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"

namespace {

const char* const kNameExists = "这个用户名系统已经存在，请更换用户名...";
const char* const kPasswordsDiffer = "新密码和确认密码不相同，请重新输入...";
const char* const kInsertDone = "用户和密码增加成功！";
const char* const kInsertFailed = "用户和密码增加失败！";
const char* const kUpdateDone = "用户和密码修改成功！";
const char* const kUpdateFailed = "用户和密码修改失败！";
const char* const kDeleteDone = "用户和删除修改成功！";
const char* const kDeleteFailed = "用户和删除修改失败！";

// Position of the first "|" that is a character of its own, not the second byte of a
// double-byte GBK character; npos when there is none.
size_t separatorPosition(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) {
            ++i;  // lead byte: skip its trail byte
            continue;
        }
        if (c == '|') return i;
    }
    return std::string::npos;
}

}  // namespace

bool Login::loginCheck(const std::string& param) {
    // User name up to the first separator, the password is all the rest (it may hold "|").
    // Without a separator the whole text is the user name and the password is empty.
    size_t bar = separatorPosition(param);
    std::string user = bar == std::string::npos ? param : param.substr(0, bar);
    std::string password = bar == std::string::npos ? std::string() : param.substr(bar + 1);

    ResultTable rows =
        session_.queryTable("select username,password from ACL where username=" + sqlQuote(user));
    // The engine compares texts ignoring trailing blanks; the stored name must match exactly.
    for (size_t r = 1; r < rows.size(); ++r) {
        const TextList& row = rows[r];
        if (row.size() >= 2 && row[0] == user) return row[1] == password;
    }
    return false;
}

std::string Login::userList3() {
    ResultTable rows = session_.queryTable("SELECT USERNAME,PASSWORD FROM ACL");
    std::string html = "<div id=userList><select size=1 name='USER3' id='USER3'>";
    for (size_t r = 1; r < rows.size(); ++r) {
        const TextList& row = rows[r];
        if (row.size() < 2) continue;
        html += "<option value='" + htmlEscape(row[0]) + "'>用户名：" + htmlEscape(row[0]) +
                "，密码：" + htmlEscape(row[1]) + "</option>";
    }
    html += "</select></div>";
    return html;
}

std::string Login::userList4() {
    return "<div id='USER4'>" +
           session_.selectList("USER4", " size=1 ", "SELECT USERNAME,USERNAME FROM ACL") + "</div>";
}

bool Login::insert(const FieldMap& fields, std::string& message) {
    const std::string user = fieldOf(fields, "newUserName");
    const std::string newPassword = fieldOf(fields, "newPassword");
    const std::string password = fieldOf(fields, "Password");

    if (!session_.queryValue("select username from ACL where username=" + sqlQuote(user)).empty()) {
        message = kNameExists;
        return false;
    }
    if (newPassword != password) {
        message = kPasswordsDiffer;
        return false;
    }
    bool ok = session_.executeSql("insert into ACL (username,password) values (" + sqlQuote(user) +
                                  "," + sqlQuote(password) + ")");
    message = ok ? kInsertDone : kInsertFailed;
    return ok;
}

bool Login::update(const FieldMap& fields, std::string& message) {
    const std::string user = fieldOf(fields, "USER3");
    const std::string newPassword = fieldOf(fields, "newPassword3");
    const std::string password = fieldOf(fields, "Password3");

    if (newPassword != password) {
        message = kPasswordsDiffer;
        return false;
    }
    bool ok = session_.executeSql("update ACL set password=" + sqlQuote(newPassword) +
                                  " where username=" + sqlQuote(user));
    message = ok ? kUpdateDone : kUpdateFailed;
    return ok;
}

bool Login::del(const FieldMap& fields, std::string& message) {
    const std::string user = fieldOf(fields, "USER4");
    bool ok = session_.executeSql("delete from ACL where username=" + sqlQuote(user));
    message = ok ? kDeleteDone : kDeleteFailed;
    return ok;
}
