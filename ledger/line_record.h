#pragma once
// The detail text of one ledger line, as the entry page reads it back into its fields.
#include <string>

#include "db/text_types.h"

// Nineteen values joined by "|", from a table whose header names the columns and whose
// first data row is the line: amounts (HTJE, JSJE, XZYFK, XZFK, FKZL) with two decimals and
// zero as empty, every other value as stored. Inside a value "%" is written "%25" and "|"
// "%7C", and a value that is just "*" is written "%2A", so that the text always splits into
// its nineteen values and "*" keeps meaning "no value". Without a data row every value is
// "*"; without a header (the query failed) the text is empty.
std::string lineRecord(const ResultTable& table);
