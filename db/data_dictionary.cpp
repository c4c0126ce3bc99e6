#include "db/data_dictionary.h"

#include "db/sql_quote.h"
#include "db/sql_tools.h"

namespace {

// Column 1 upper-cased -> column 2; a later row with the same name wins.
NameMap dictionaryColumn(SQLTools& session, const std::string& column, const std::string& table) {
    const std::string sql = "select field_name," + column + " from b_data_dic";
    const ResultTable rows = table.empty()
                                 ? session.queryUnchanging(sql, {})
                                 : session.queryUnchanging(sql + " where table_name=?", {table});
    NameMap names;
    for (size_t row = 1; row < rows.size(); ++row) {
        if (rows[row].size() < 2) continue;
        names[asciiUpperCased(rows[row][0])] = rows[row][1];
    }
    return names;
}

// A spreadsheet date-time such as 2014-03-07T00:00:00.000 keeps its date.
std::string dateOnly(const std::string& value) {
    const auto cut = value.find("T00");
    if (value.size() > 10 && cut != std::string::npos) return value.substr(0, cut);
    return value;
}

// The value as it is pasted into the statement, or "" when the type is unknown.
std::string literal(const std::string& type, const std::string& value) {
    if (type == "char") return sqlQuote(value);
    if (type == "date") return sqlQuote(dateOnly(value));
    if (type == "num") return sqlNumber(value);  // refused by the engine unless numeric
    return {};
}

void dropFinalComma(std::string& list) {
    if (list.size() > 1 && list.back() == ',') list.pop_back();
}

}  // namespace

NameMap fieldCaptions(SQLTools& session, const std::string& table) {
    return dictionaryColumn(session, "field_china", table);
}

NameMap fieldTypes(SQLTools& session, const std::string& table) {
    return dictionaryColumn(session, "field_type", table);
}

std::string insertSql(SQLTools& session, const std::string& table, const FieldMap& fields) {
    return insertSql(fieldTypes(session, table), table, fields);
}

std::string insertSql(const NameMap& types, const std::string& table, const FieldMap& fields) {
    std::string columns;
    std::string values;
    for (const auto& [name, type] : types) {
        const std::string value = fieldOf(fields, name);
        if (value.empty()) continue;
        const std::string pasted = literal(type, value);
        if (pasted.empty()) continue;
        columns += name + ",";
        values += pasted + ",";
    }
    dropFinalComma(columns);
    dropFinalComma(values);
    return "insert into " + table + " (" + columns + ") values (" + values + ")";
}

ParameterizedInsert parameterizedInsert(const NameMap& types, const std::string& table,
                                        const FieldMap& fields) {
    ParameterizedInsert insert;
    std::string columns, marks;
    for (const auto& [name, type] : types) {
        const std::string value = fieldOf(fields, name);
        if (value.empty() || literal(type, value).empty()) continue;
        columns += name + ",";
        marks += "?,";
        // The engine converts each text to its column's type, as it does a quoted literal.
        insert.parameters.push_back(type == "date" ? dateOnly(value) : value);
    }
    dropFinalComma(columns);
    dropFinalComma(marks);
    insert.sql = "insert into " + table + " (" + columns + ") values (" + marks + ")";
    return insert;
}

PreparedInsert preparedInsert(const NameMap& types, const std::string& table) {
    PreparedInsert insert;
    std::string columns, marks;
    for (const auto& [name, type] : types) {
        if (type != "char" && type != "num" && type != "date") continue;
        insert.columns.push_back(name);
        insert.types.push_back(type);
        columns += name + ",";
        marks += "?,";
    }
    dropFinalComma(columns);
    dropFinalComma(marks);
    insert.sql = "insert into " + table + " (" + columns + ") values (" + marks + ")";
    return insert;
}

TextList insertParameters(const PreparedInsert& insert, const FieldMap& fields) {
    TextList values;
    values.reserve(insert.columns.size());
    for (size_t i = 0; i < insert.columns.size(); ++i) {
        std::string value = fieldOf(fields, insert.columns[i]);
        values.push_back(insert.types[i] == "date" ? dateOnly(value) : value);
    }
    return values;
}
