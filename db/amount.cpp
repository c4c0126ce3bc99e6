#include "db/amount.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n\f\v";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::string withoutCommas(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ',') out += c;
    return out;
}

bool onlyNumberCharacters(const std::string& text) {
    for (char c : text)
        if (c != '-' && c != '.' && (c < '0' || c > '9')) return false;
    return true;
}

}  // namespace

double parseAmount(const std::string& text) {
    std::string plain = withoutCommas(trimmed(text));
    if (plain.empty() || !onlyNumberCharacters(plain)) return 0.0;
    return std::atof(plain.c_str());
}

bool isAmount(const std::string& text) {
    return onlyNumberCharacters(withoutCommas(trimmed(text)));
}

double roundAmount(double value) {
    double product = value * 100.0;
    product = product > 0 ? std::floor(product + 0.5) : std::ceil(product - 0.5);
    return product / 100.0;
}

std::string formatAmount(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", roundAmount(value));
    std::string text = buffer;
    return text == "-0.00" ? "0" : text;
}

std::string groupThousands(const std::string& text) {
    if (text.size() <= 6) return text;
    auto point = text.find('.');
    std::string integer = text.substr(0, point);
    std::string decimals = point == std::string::npos ? std::string() : text.substr(point);
    std::string sign;
    if (!integer.empty() && integer[0] == '-') {
        sign = "-";
        integer.erase(0, 1);
    }
    std::string grouped;
    for (size_t i = 0; i < integer.size(); ++i) {
        if (i > 0 && (integer.size() - i) % 3 == 0) grouped += ',';
        grouped += integer[i];
    }
    return sign + grouped + decimals;
}
