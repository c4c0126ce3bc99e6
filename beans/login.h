#pragma once
// Login check and user administration over table ACL.
#include <string>

#include "db/text_types.h"

class SQLTools;

class Login {
  public:
    explicit Login(SQLTools& session) : session_(session) {}
    // param = user + "|" + password.
    bool loginCheck(const std::string& param);
    // Inner HTML for "userList3" and "userList4" of passwd.htm.
    std::string userList3();
    std::string userList4();
    // Each leaves the message for the page's input "message".
    bool insert(const FieldMap& fields, std::string& message);
    bool update(const FieldMap& fields, std::string& message);
    bool del(const FieldMap& fields, std::string& message);

  private:
    SQLTools& session_;
};
