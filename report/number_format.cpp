// Whether a cell's number format shows a date: shared by the .xls and .xlsx readers.
#include "report/number_format.h"

#include <cstring>

namespace workbook {

// Whether a custom number format shows a date or a time: a day, month, year, hour or
// second code outside quoted text, escapes and bracketed sections (colours, locales).
bool isDateFormatCode(const std::string& code) {
    bool inQuote = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (inQuote) {
            if (c == '"') inQuote = false;
            continue;
        }
        if (c == '"') {
            inQuote = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            const size_t end = code.find(']', i);
            if (end == std::string::npos) return false;
            const std::string inside = code.substr(i + 1, end - i - 1);
            // Elapsed time [h], [mm], [ss] is a time; anything else in brackets is not.
            if (!inside.empty() && std::strchr("hHmMsS", inside[0]) &&
                inside.find_first_not_of(inside[0]) == std::string::npos)
                return true;
            i = end;
        } else if (c == 'E' || c == 'e') {
            if (i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) ++i;  // 0.00E+00
        } else if (std::strchr("dDmMyYhHsS", c)) {
            return true;
        } else if (c == ';') {
            break;  // the first section decides
        }
    }
    return false;
}

bool isBuiltinDateFormat(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

}  // namespace workbook
