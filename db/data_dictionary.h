#pragma once
// Captions and value types of table columns from b_data_dic, and the generic INSERT.
#include <map>
#include <string>

#include "db/text_types.h"

class SQLTools;

// Upper-cased field name -> caption / type, ordered bytewise.
using NameMap = std::map<std::string, std::string>;

NameMap fieldCaptions(SQLTools& session, const std::string& table);
NameMap fieldTypes(SQLTools& session, const std::string& table);
// One INSERT for `table` of the non-empty fields whose dictionary type is char, num or date,
// in key order, with "?" for the values, which come apart in `parameters` (a date-time keeps
// its date; the engine converts each text to its column's type), so that a route saving one
// line at a time runs one kept statement for the same columns.
struct ParameterizedInsert {
    std::string sql;
    TextList parameters;
};
ParameterizedInsert parameterizedInsert(const NameMap& types, const std::string& table,
                                        const FieldMap& fields);

// The same INSERT for many rows: one parameter per column of a known type, in key order.
// A row's parameters hold the values parameterizedInsert would give; an empty text stands for NULL,
// which is what leaving the column out gives.
struct PreparedInsert {
    std::string sql;
    TextList columns;
    TextList types;
};
PreparedInsert preparedInsert(const NameMap& types, const std::string& table);
TextList insertParameters(const PreparedInsert& insert, const FieldMap& fields);
