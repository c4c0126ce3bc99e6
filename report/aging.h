#pragma once
// Ageing of one balance: interval edges in months, captions of their buckets and the
// first-in-first-out allocation of a balance to the months its amounts fell due.
#include <string>
#include <vector>

#include "db/text_types.h"

using AgingEdges = std::vector<int>;

// Edges from a comma-separated rising list of positive whole numbers ("1,3,6,12");
// an empty text gives that default. False for any other text.
bool parseAgingEdges(const std::string& text, AgingEdges& edges);

// One caption per bucket: "1个月内", "1-3个月", ..., "12个月以上".
TextList agingCaptions(const AgingEdges& edges);

// The bucket of an age in months: 0 below the first edge, i from edge i-1 up to edge i,
// edges.size() from the last edge on.
size_t agingBucket(const AgingEdges& edges, int age);

// Amounts in hundredths.
struct AgedBalance {
    long long balance = 0;
    std::vector<long long> buckets;  // one per bucket, all zero unless the balance is positive
    long long advance = 0;           // the amount of a negative balance, as a positive number
};

// Ages `balance` as of month `asOf` (1..12). dueByMonth[m] is what newly fell due in month
// m (index 0, the opening month, is not read). A positive balance is taken as its newest
// amounts: the as-of month's, then the month before's, and so on; whatever remains is as
// old as the opening line, the as-of month.
AgedBalance ageBalance(long long balance, const std::vector<long long>& dueByMonth, int asOf,
                       const AgingEdges& edges);
