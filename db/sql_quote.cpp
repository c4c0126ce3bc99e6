/*
 * Escapes values for pasting into SQL text by doubling single quotes. A value stays bare only when
 * isPlainNumber accepts it as a numeric literal.
 */
#include "db/sql_quote.h"

std::string sqlEscape(const std::string& value) {
    std::string out;
    out.reserve(value.size() + 2);
    for (char c : value) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

std::string sqlQuote(const std::string& value) {
    return "'" + sqlEscape(value) + "'";
}

bool isPlainNumber(const std::string& value) {
    size_t i = 0;
    if (i < value.size() && value[i] == '-') ++i;
    size_t digitsBefore = 0;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i, ++digitsBefore;
    if (i < value.size() && value[i] == '.') {
        ++i;
        size_t digitsAfter = 0;
        while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i, ++digitsAfter;
        // A lone "." or "-." has no digit on either side and is refused, while "5." and ".5" pass.
        if (digitsBefore + digitsAfter == 0) return false;
    } else if (digitsBefore == 0) {
        return false;
    }
    return i == value.size();
}

std::string sqlNumber(const std::string& value) {
    return isPlainNumber(value) ? value : sqlQuote(value);
}
