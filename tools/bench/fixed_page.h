#pragma once
// A page document with fixed fields, for calling the dispatcher without a browser.
#include <map>
#include <string>

#include "dispatch/page_document.h"

class FixedPage : public PageDocument {
  public:
    FieldMap fields;
    std::map<std::string, std::string> written;  // element id -> html or value

    FieldMap readPageFields(const std::string&) override { return fields; }
    bool setElementHtml(const std::string&, const std::string& id,
                        const std::string& html) override {
        written[id] = html;
        return true;
    }
    bool setInputValue(const std::string&, const std::string& id,
                       const std::string& value) override {
        written[id] = value;
        return true;
    }
};
