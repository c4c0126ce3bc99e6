/*
 * Turns the interval text into rising month edges, names the buckets those edges make, and spreads
 * a positive balance over the buckets by walking back from the as-of month. n edges give n+1
 * buckets. agingCaptions and agingBucket both follow that layout, so captions and bucket indices
 * line up.
 */
#include "report/aging.h"

#include <algorithm>

namespace {

// A whole number of months without sign or blanks; at most three digits.
bool parseMonths(const std::string& text, int& months) {
    // The length limit keeps the value at or below 999; "0" and "000" parse but still return
    // false.
    if (text.empty() || text.size() > 3) return false;
    months = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        months = months * 10 + (c - '0');
    }
    return months > 0;
}

}  // namespace

bool parseAgingEdges(const std::string& text, AgingEdges& edges) {
    edges.clear();
    if (text.empty()) {
        edges = {1, 3, 6, 12};
        return true;
    }
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        std::string piece =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int months = 0;
        // Each edge must be above the one before it, so "1,3,3" and "3,1" fail. An empty piece
        // from ",," or a trailing comma also fails, and whatever was parsed is cleared.
        if (!parseMonths(piece, months) || (!edges.empty() && months <= edges.back())) {
            edges.clear();
            return false;
        }
        edges.push_back(months);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

TextList agingCaptions(const AgingEdges& edges) {
    TextList captions;
    if (edges.empty()) return captions;
    captions.push_back(std::to_string(edges.front()) + "个月内");
    for (size_t i = 1; i < edges.size(); ++i)
        captions.push_back(std::to_string(edges[i - 1]) + "-" + std::to_string(edges[i]) + "个月");
    captions.push_back(std::to_string(edges.back()) + "个月以上");
    return captions;
}

size_t agingBucket(const AgingEdges& edges, int age) {
    // upper_bound counts the edges at or below age: with 1,3,6,12, age 0 gives 0, age 3 gives 2
    // and age 12 gives 4.
    return static_cast<size_t>(std::upper_bound(edges.begin(), edges.end(), age) - edges.begin());
}

AgedBalance ageBalance(long long balance, const std::vector<long long>& dueByMonth, int asOf,
                       const AgingEdges& edges) {
    AgedBalance aged;
    aged.balance = balance;
    aged.buckets.assign(edges.size() + 1, 0);
    if (balance < 0) aged.advance = -balance;
    if (balance <= 0) return aged;
    long long remaining = balance;
    // With edges 1,3,6,12, asOf 5, balance 500 and dues 100 in month 5, 100 in month 4 and 400 in
    // month 2: 100 goes to bucket 0, 100 to bucket 1, and 300 of month 2's amount to bucket 2 (age
    // 3).
    for (int month = asOf; month >= 1 && remaining > 0; --month) {
        long long due = month < static_cast<int>(dueByMonth.size()) ? dueByMonth[month] : 0;
        if (due <= 0) continue;
        long long part = std::min(remaining, due);
        aged.buckets[agingBucket(edges, asOf - month)] += part;
        remaining -= part;
    }
    if (remaining > 0) aged.buckets[agingBucket(edges, asOf)] += remaining;
    return aged;
}
