#pragma once
// The reports: the payment statement (rpA.htm filled in, written as 1.htm and opened),
// the ageing of balances, the statement of account and the overview.
#include <string>

#include "db/text_types.h"

class SQLTools;

class ReportQZ {
  public:
    explicit ReportQZ(SQLTools& session) : session_(session) {}
    // Writes folder/1.htm and opens it; false when it could not be opened.
    bool rpA(const FieldMap& fields, const std::string& programFolder);
    // The ageing table as HTML; false with a message for the user on a wrong field.
    bool aging(const FieldMap& fields, std::string& html, std::string& message);
    // The ageing table written as folder/1.htm from mb.htm and opened; false with a message
    // on a wrong field, with an empty message when the file could not be opened.
    bool agingExport(const FieldMap& fields, const std::string& programFolder,
                     std::string& message);
    // The statement of account as HTML; false with a message for the user on a wrong field.
    bool dzd(const FieldMap& fields, const std::string& programFolder, std::string& html,
             std::string& message);
    // The statement written as a PDF under folder/statements/ (its path in `pathUtf8`) and
    // opened (`opened` false when nothing could open it); false with a message when a
    // field is wrong or the file could not be written.
    bool dzdPdf(const FieldMap& fields, const std::string& programFolder, std::string& pathUtf8,
                bool& opened, std::string& message);

  private:
    SQLTools& session_;
};
