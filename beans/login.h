#pragma once
// Login check and user administration over table ACL.
#include <string>
#include <utility>

#include "db/text_types.h"

class SQLTools;

class Login {
  public:
    // `actingUser` is the user who logged in last (empty before any login): only "admin"
    // manages users; everybody else may only change their own password.
    Login(SQLTools& session, std::string actingUser)
        : session_(session), actingUser_(std::move(actingUser)) {}
    // param = user + "|" + password.
    bool loginCheck(const std::string& param);
    // The user name part of a loginCheck parameter.
    static std::string userOf(const std::string& param);
    // Inner HTML for "userList3" and "userList4" of passwd.htm; never shows a password.
    std::string userList3();
    std::string userList4();
    // Each leaves the message for the page's input "message".
    bool insert(const FieldMap& fields, std::string& message);
    bool update(const FieldMap& fields, std::string& message);
    bool del(const FieldMap& fields, std::string& message);

  private:
    bool actingAsAdmin() const;
    std::string storedPassword(const std::string& user, bool& found);

    SQLTools& session_;
    std::string actingUser_;
};
