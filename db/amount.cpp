#include "db/amount.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "db/amount_text.h"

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

namespace {

// Largest magnitude of a two-decimal numeric column, in hundredths (a 64-bit integer).
constexpr ExactHundredths kColumnLimit = 9223372036854775807LL;

// 10^exponent for 0 <= exponent <= 38.
ExactHundredths powerOfTen(int exponent) {
    ExactHundredths power = 1;
    while (exponent-- > 0) power *= 10;
    return power;
}

// numerator / denominator (denominator > 0), rounded half away from zero.
ExactHundredths roundedQuotient(ExactHundredths numerator, ExactHundredths denominator) {
    const ExactHundredths magnitude = numerator < 0 ? -numerator : numerator;
    const ExactHundredths quotient = (magnitude + denominator / 2) / denominator;
    return numerator < 0 ? -quotient : quotient;
}

// A decimal as digits and a power of ten: "-12.5e1" is -125 times 10^0.
struct Decimal {
    bool negative = false;
    ExactHundredths digits = 0;
    int significant = 0;  // digits without the leading zeros
    int exponent = 0;
};

bool readExponent(const char*& p, const char* end, int& exponent) {
    if (p == end || (*p != 'e' && *p != 'E')) return true;
    ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p == end) return false;
    int value = 0;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9' || value > 1000) return false;
        value = value * 10 + (*p - '0');
    }
    exponent += negative ? -value : value;
    return true;
}

// Sign, digits with at most one point (a digit on either side), optional exponent.
bool readDecimal(const std::string& text, Decimal& decimal) {
    const char* p = text.data();
    const char* end = p + text.size();
    if (p < end && (*p == '+' || *p == '-')) decimal.negative = *p++ == '-';
    bool point = false, anyDigit = false;
    for (; p < end && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            if (point) return false;
            point = true;
            continue;
        }
        if (*p < '0' || *p > '9') return false;
        anyDigit = true;
        if (decimal.significant == 0 && *p == '0') {
            if (point) --decimal.exponent;
            continue;
        }
        if (++decimal.significant > 36) return false;
        decimal.digits = decimal.digits * 10 + (*p - '0');
        if (point) --decimal.exponent;
    }
    return anyDigit && readExponent(p, end, decimal.exponent);
}

}  // namespace

bool storedHundredths(const std::string& text, ExactHundredths& value) {
    value = 0;
    Decimal decimal;
    if (!readDecimal(withoutCommas(trimmed(text)), decimal)) return false;
    const int shift = decimal.exponent + 2;  // to hundredths
    ExactHundredths hundredths = 0;
    if (decimal.digits == 0) {
        hundredths = 0;
    } else if (shift >= 0) {
        if (decimal.significant + shift > 19) return false;
        hundredths = decimal.digits * powerOfTen(shift);
    } else if (-shift <= 38) {
        hundredths = roundedQuotient(decimal.digits, powerOfTen(-shift));
    }
    if (hundredths > kColumnLimit) return false;
    value = decimal.negative ? -hundredths : hundredths;
    return true;
}

ExactHundredths discountedHundredths(ExactHundredths amount, ExactHundredths percent) {
    return roundedQuotient(amount * (10000 - percent), 10000);
}

std::string hundredthsText(ExactHundredths value) {
    if (value == 0) return "0";
    ExactHundredths magnitude = value < 0 ? -value : value;
    std::string digits;
    while (magnitude > 0 || digits.size() < 3) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    }
    digits.insert(digits.size() - 2, 1, '.');
    return value < 0 ? "-" + digits : digits;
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

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Integer digits of a decimal text without its leading zeros ("007" has one).
size_t significantDigits(const char* first, const char* last) {
    while (first < last && *first == '0') ++first;
    return static_cast<size_t>(last - first);
}

}  // namespace

// Dividing an integer below 2^53 by ten k times errs by at most k rounding steps, a
// relative 1.12e-16 each: below 1e9 with k <= 3 (3.4e-7) or below 1e8 with k <= 6
// (6.7e-8) the double stays nearer than half a millionth to the exact value, whose six
// decimal rendering "%f" then gives, as the exact value has no more than six decimals.
bool appendSixDecimalsOfExact(std::string& out, const std::string& exact, int scale) {
    if (scale < 1 || scale > 6) return false;
    const char* p = exact.data();
    const char* end = p + exact.size();
    if (p < end && *p == '-') ++p;
    const char* digits = p;
    while (p < end && isDigit(*p)) ++p;
    if (p == digits || p == end || *p != '.') return false;
    const size_t integerDigits = significantDigits(digits, p);
    ++p;
    if (end - p != scale) return false;
    for (const char* d = p; d < end; ++d)
        if (!isDigit(*d)) return false;
    if (integerDigits > (scale <= 3 ? 9u : 8u)) return false;
    out.append(exact);
    out.append(static_cast<size_t>(6 - scale), '0');
    return true;
}

bool hundredthsOfSixDecimals(const std::string& text, Hundredths& amount) {
    const char* p = text.data();
    const char* end = p + text.size();
    amount.negative = p < end && *p == '-';
    if (amount.negative) ++p;
    const char* digits = p;
    while (p < end && isDigit(*p)) ++p;
    if (p == digits || end - p != 7 || *p != '.') return false;
    if (significantDigits(digits, p) > 9) return false;
    const char* decimals = p + 1;
    if (!isDigit(decimals[0]) || !isDigit(decimals[1])) return false;
    for (int i = 2; i < 6; ++i)
        if (decimals[i] != '0') return false;
    long long value = 0;
    for (const char* d = digits; d < p; ++d) value = value * 10 + (*d - '0');
    amount.magnitude = value * 100 + (decimals[0] - '0') * 10 + (decimals[1] - '0');
    return true;
}

// The text stands for magnitude / 100 exactly; the division of two exact doubles is
// the correctly rounded quotient, as strtod's reading of the same decimal.
double amountValue(const Hundredths& amount) {
    const double value = static_cast<double>(amount.magnitude) / 100.0;
    return amount.negative ? -value : value;
}

// Below 1e11 hundredths the rounding to cents finds the count of hundredths again (the
// product errs by far less than half a cent) and "%.2f" prints it exactly: the text is
// the count with a point before its last two digits, grouped by thousands.
void appendShownAmount(std::string& out, const Hundredths& amount) {
    char integer[24];
    int length = 0;
    long long whole = amount.magnitude / 100;
    do {
        integer[length++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    if (amount.negative) out += '-';
    for (int i = length - 1; i >= 0; --i) {
        out += integer[i];
        if (i > 0 && i % 3 == 0) out += ',';
    }
    const int cents = static_cast<int>(amount.magnitude % 100);
    out += '.';
    out += static_cast<char>('0' + cents / 10);
    out += static_cast<char>('0' + cents % 10);
}

std::string printedHundredths(long long hundredths) {
    double value = static_cast<double>(hundredths);
    value /= 10.0;
    value /= 10.0;
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

// Below 1e13 the two divisions err by at most 2.3e-3 and the six decimals by 5e-7 more:
// the nearest hundredth of the text is the exact value.
bool hundredthsOfPrinted(const std::string& text, long long& hundredths) {
    const char* p = text.data();
    const char* end = p + text.size();
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    const char* digits = p;
    while (p < end && isDigit(*p)) ++p;
    if (p == digits || end - p != 7 || *p != '.') return false;
    if (significantDigits(digits, p) > 13) return false;
    const char* decimals = p + 1;
    for (int i = 0; i < 6; ++i)
        if (!isDigit(decimals[i])) return false;
    long long value = 0;
    for (const char* d = digits; d < p; ++d) value = value * 10 + (*d - '0');
    value = value * 100 + (decimals[0] - '0') * 10 + (decimals[1] - '0');
    if (decimals[2] >= '5') ++value;
    if (value >= 1000000000000000LL) return false;
    hundredths = negative ? -value : value;
    return true;
}
