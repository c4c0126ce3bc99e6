#pragma once
// The nine category lists b_lb1 .. b_lb9 (bean name LB).
#include <string>

#include "db/text_types.h"

class SQLTools;

class LB {
  public:
    explicit LB(SQLTools& session) : session_(session) {}
    // A list number is "1" .. "9"; every route refuses anything else.
    static bool validListNumber(const std::string& n);
    // Inner HTML for "divLB", and for "lb" + n + "Div" (plain and with typing box).
    std::string option(const std::string& n);
    std::string option2(const std::string& n);
    std::string option3(const std::string& n);
    // At most `most` names of list n for a typing box: those that begin with `typed` in
    // name order, then those that contain it elsewhere.
    TextList pick(const std::string& n, const std::string& typed, size_t most);
    bool add(const std::string& n, const FieldMap& fields);
    bool del(const std::string& n, const FieldMap& fields);
    bool upd(const std::string& n, const FieldMap& fields);

  private:
    SQLTools& session_;
};
