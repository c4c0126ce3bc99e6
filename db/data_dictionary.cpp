/*
 * Reads column captions and types from b_data_dic and builds INSERT statements whose columns come
 * from a type map. parameterizedInsert makes one statement for a single row and leaves out empty
 * values. preparedInsert fixes the column list once, and insertParameters then gives each row's
 * values in that same order, so both must start from the same types map. Both walk the map in key
 * order, which keeps columns and parameters aligned.
 */
#include "db/data_dictionary.h"

#include "db/sql_tools.h"

namespace {

// Column 1 upper-cased -> column 2; a later row with the same name wins.
NameMap dictionaryColumn(SQLTools& session, const std::string& column, const std::string& table) {
    // Only the fixed column names of fieldCaptions and fieldTypes are spliced into the text; the
    // table name goes as a parameter.
    const std::string sql = "select field_name," + column + " from b_data_dic";
    const ResultTable rows = table.empty()
                                 ? session.queryUnchanging(sql, {})
                                 : session.queryUnchanging(sql + " where table_name=?", {table});
    NameMap names;
    // Row 0 is passed over, and any row with fewer than two values is skipped.
    for (size_t row = 1; row < rows.size(); ++row) {
        if (rows[row].size() < 2) continue;
        // Names are upper-cased so that look-ups match whatever case the dictionary stores; two
        // names equal after upper-casing keep the later value.
        names[asciiUpperCased(rows[row][0])] = rows[row][1];
    }
    return names;
}

// A spreadsheet date-time such as 2014-03-07T00:00:00.000 keeps its date.
std::string dateOnly(const std::string& value) {
    const auto cut = value.find("T00");
    // Cuts only a text longer than ten characters at its first "T00": "2014-03-07T00:00:00.000"
    // becomes "2014-03-07", while a date-time with another hour is kept whole.
    if (value.size() > 10 && cut != std::string::npos) return value.substr(0, cut);
    return value;
}

// The column types a line's values are written to; other dictionary types are left out.
bool writtenType(const std::string& type) {
    return type == "char" || type == "num" || type == "date";
}

void dropFinalComma(std::string& list) {
    // Removes the comma the loops leave after the last entry.
    if (list.size() > 1 && list.back() == ',') list.pop_back();
}

}  // namespace

NameMap fieldCaptions(SQLTools& session, const std::string& table) {
    return dictionaryColumn(session, "field_china", table);
}

NameMap fieldTypes(SQLTools& session, const std::string& table) {
    return dictionaryColumn(session, "field_type", table);
}

ParameterizedInsert parameterizedInsert(const NameMap& types, const std::string& table,
                                        const FieldMap& fields) {
    ParameterizedInsert insert;
    std::string columns, marks;
    for (const auto& [name, type] : types) {
        const std::string value = fieldOf(fields, name);
        // A field that is absent or empty drops out of both the column list and the parameters, so
        // the statement's text depends on which fields a row fills.
        if (value.empty() || !writtenType(type)) continue;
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
        // Unlike parameterizedInsert, every written-type column is included whether or not a row
        // fills it, so one statement serves all rows.
        if (!writtenType(type)) continue;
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
        // An empty value stays as an empty parameter in its column's position instead of being
        // left out.
        values.push_back(insert.types[i] == "date" ? dateOnly(value) : value);
    }
    return values;
}
