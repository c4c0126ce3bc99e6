#pragma once
// The payment statement: rpA.htm filled in, written as 1.htm and opened.
#include <string>

#include "db/text_types.h"

class SQLTools;

class ReportQZ {
  public:
    explicit ReportQZ(SQLTools& session) : session_(session) {}
    // Writes folder/1.htm and opens it; false when it could not be opened.
    bool rpA(const FieldMap& fields, const std::string& programFolder);

  private:
    SQLTools& session_;
};
