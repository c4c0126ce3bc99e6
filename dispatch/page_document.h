#pragma once
// What the beans see of the browser: the page documents, found by their titles.
#include <string>

#include "db/text_types.h"

class PageDocument {
  public:
    virtual ~PageDocument() = default;
    // Form fields of the page titled `page` (empty map when there is no document).
    virtual FieldMap readPageFields(const std::string& page) = 0;
    // Inner HTML of the first element whose id or name is `id`; true when found.
    virtual bool setElementHtml(const std::string& page, const std::string& id,
                                const std::string& html) = 0;
    // Value of a text or hidden input; true only when written.
    virtual bool setInputValue(const std::string& page, const std::string& id,
                               const std::string& value) = 0;
};
