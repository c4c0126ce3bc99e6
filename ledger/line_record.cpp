#include "ledger/line_record.h"

#include <set>

#include "db/amount.h"
#include "db/amount_text.h"

namespace {

const std::set<std::string> kAmountColumns = {"HTJE", "JSJE", "XZYFK", "XZFK", "FKZL"};

// The session's "%f" text of an amount, written with two decimals; zero (or NULL) is empty.
std::string amountText(const std::string& printed) {
    long long hundredths = 0;
    if (hundredthsOfPrinted(printed, hundredths))
        return hundredths == 0 ? std::string() : hundredthsText(hundredths);
    const double value = parseAmount(printed);
    return value == 0 ? std::string() : formatAmount(value);
}

// A GBK character of two bytes may have "|" as its second byte: that one is no separator.
std::string carriedText(const std::string& value) {
    if (value == "*") return "%2A";
    std::string text;
    text.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (static_cast<unsigned char>(c) >= 0x81 && i + 1 < value.size()) {
            text += c;
            text += value[++i];
        } else if (c == '%') {
            text += "%25";
        } else if (c == '|') {
            text += "%7C";
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace

std::string lineRecord(const ResultTable& table) {
    if (table.empty()) return {};
    const TextList& names = table[0];
    std::string text;
    for (size_t column = 0; column < names.size(); ++column) {
        if (column > 0) text += '|';
        if (table.size() == 1) {
            text += '*';
            continue;
        }
        const std::string& value = table[1].at(column);
        text += carriedText(kAmountColumns.count(names[column]) ? amountText(value) : value);
    }
    return text;
}
