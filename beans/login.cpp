#include "beans/login.h"

#include "db/change_record.h"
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
const char* const kAdminOnly = "只有管理员admin可以增加、删除用户和修改其他用户的密码。";
const char* const kPasswordEmpty = "密码不能为空，请重新输入...";
const char* const kNameEmpty = "用户名不能为空，请重新输入...";
const char* const kOldPasswordWrong = "原密码不对，请重新输入...";
const char* const kAdminKept = "admin是管理员权限，不能删除。";
const char* const kAdmin = "admin";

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

// One statement on ACL with its record; a password is never written into the record.
bool changeUsers(SQLTools& session, const std::string& sql, ChangeEntry entry) {
    return executeRecorded(session, {sql}, [&](const std::vector<long long>&) { return entry; });
}

}  // namespace

// User name up to the first separator, the password is all the rest (it may hold "|").
// Without a separator the whole text is the user name and the password is empty.
std::string Login::userOf(const std::string& param) {
    size_t bar = separatorPosition(param);
    return bar == std::string::npos ? param : param.substr(0, bar);
}

bool Login::loginCheck(const std::string& param) {
    size_t bar = separatorPosition(param);
    std::string password = bar == std::string::npos ? std::string() : param.substr(bar + 1);
    bool found = false;
    std::string stored = storedPassword(userOf(param), found);
    return found && stored == password;
}

// The engine compares texts ignoring trailing blanks; the stored name must match exactly.
std::string Login::storedPassword(const std::string& user, bool& found) {
    ResultTable rows =
        session_.queryTable("select username,password from ACL where username=" + sqlQuote(user));
    for (size_t r = 1; r < rows.size(); ++r) {
        const TextList& row = rows[r];
        if (row.size() >= 2 && row[0] == user) {
            found = true;
            return row[1];
        }
    }
    found = false;
    return std::string();
}

bool Login::actingAsAdmin() const {
    return actingUser_ == kAdmin;
}

// The users whose password the acting user may change: every user for admin, else the
// acting user alone. Passwords are never listed.
std::string Login::userList3() {
    ResultTable rows = session_.queryTable("SELECT USERNAME FROM ACL");
    std::string html = "<div id=userList><select size=1 name='USER3' id='USER3'>";
    for (size_t r = 1; r < rows.size(); ++r) {
        const TextList& row = rows[r];
        if (row.empty() || (!actingAsAdmin() && row[0] != actingUser_)) continue;
        html += "<option value='" + htmlEscape(row[0]) + "'>用户名：" + htmlEscape(row[0]) +
                "</option>";
    }
    html += "</select></div>";
    return html;
}

// The users admin may delete; nobody else deletes users, and gets the empty list.
std::string Login::userList4() {
    std::string query = actingAsAdmin() ? "SELECT USERNAME,USERNAME FROM ACL"
                                        : "SELECT USERNAME,USERNAME FROM ACL WHERE 1=0";
    return "<div id='USER4'>" + session_.selectList("USER4", " size=1 ", query) + "</div>";
}

bool Login::insert(const FieldMap& fields, std::string& message) {
    const std::string user = fieldOf(fields, "newUserName");
    const std::string newPassword = fieldOf(fields, "newPassword");
    const std::string password = fieldOf(fields, "Password");

    if (!actingAsAdmin()) {
        message = kAdminOnly;
        return false;
    }
    if (user.empty()) {
        message = kNameEmpty;
        return false;
    }
    if (!session_.queryValue("select username from ACL where username=" + sqlQuote(user)).empty()) {
        message = kNameExists;
        return false;
    }
    if (newPassword.empty()) {
        message = kPasswordEmpty;
        return false;
    }
    if (newPassword != password) {
        message = kPasswordsDiffer;
        return false;
    }
    bool ok = changeUsers(session_,
                          "insert into ACL (username,password) values (" + sqlQuote(user) + "," +
                              sqlQuote(password) + ")",
                          {change_action::kUserAdd, user, {}, fieldsText({{"USERNAME", user}})});
    message = ok ? kInsertDone : kInsertFailed;
    return ok;
}

bool Login::update(const FieldMap& fields, std::string& message) {
    const std::string user = fieldOf(fields, "USER3");
    const std::string newPassword = fieldOf(fields, "newPassword3");
    const std::string password = fieldOf(fields, "Password3");

    // Your own password needs the old one; another user's needs admin.
    if (user == actingUser_ && !user.empty()) {
        bool found = false;
        if (storedPassword(user, found) != fieldOf(fields, "oldPassword3") || !found) {
            message = kOldPasswordWrong;
            return false;
        }
    } else if (!actingAsAdmin()) {
        message = kAdminOnly;
        return false;
    }
    if (newPassword.empty()) {
        message = kPasswordEmpty;
        return false;
    }
    if (newPassword != password) {
        message = kPasswordsDiffer;
        return false;
    }
    bool ok = changeUsers(
        session_,
        "update ACL set password=" + sqlQuote(newPassword) + " where username=" + sqlQuote(user),
        {change_action::kUserPassword, user, {}, fieldsText({{"PASSWORD", "(已修改)"}})});
    message = ok ? kUpdateDone : kUpdateFailed;
    return ok;
}

bool Login::del(const FieldMap& fields, std::string& message) {
    const std::string user = fieldOf(fields, "USER4");
    if (!actingAsAdmin()) {
        message = kAdminOnly;
        return false;
    }
    if (user == kAdmin) {
        message = kAdminKept;
        return false;
    }
    bool ok = changeUsers(session_, "delete from ACL where username=" + sqlQuote(user),
                          {change_action::kUserDelete, user, fieldsText({{"USERNAME", user}}), {}});
    message = ok ? kDeleteDone : kDeleteFailed;
    return ok;
}
