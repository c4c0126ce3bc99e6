#pragma once
// Number formats of workbook cells: which of them show a date or a time.
#include <string>

namespace workbook {

// A custom format code shows a date or a time (a day, month, year, hour or second code
// outside quoted text, escapes and bracketed sections).
bool isDateFormatCode(const std::string& code);
// A built-in format number is one of the date and time formats.
bool isBuiltinDateFormat(int id);

}  // namespace workbook
