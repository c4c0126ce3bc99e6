#include "ledger/line_change.h"

#include <utility>
#include <vector>

#include "db/change_record.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"

namespace {

// Every column of a line but its key, in the order of the entry page.
const char* const kColumns[] = {"LB5",   "LB6",  "LB7",  "KM1",  "KM2",  "LB9",  "LB8",  "DW1",
                                "DW2",   "LB1",  "LB2",  "LB3",  "LB4",  "HTJE", "JSJE", "SNYE",
                                "XZYFK", "XZFK", "QMYE", "SFJE", "FKZL", "FKRQ", "SH",   "BZ"};
constexpr size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];

// Each column as the engine writes it as text (amounts with their two decimals, dates as
// y-m-d, NULL as empty), of the line the key names: among lines sharing an older key, the
// first the engine stored, as the entry routes pick it.
std::string lineTextsQuery() {
    std::string columns;
    for (const char* column : kColumns)
        columns += std::string(columns.empty() ? "" : ",") + "cast(" + column + " as varchar(500))";
    return "select " + columns + " from B_CYFKB where dm=? order by rdb$db_key rows 1";
}

TextList storedLine(WriteSteps& steps, const std::string& key) {
    static const std::string query = lineTextsQuery();
    TextList values = steps.row(query, {key});
    values.resize(kColumnCount);
    return values;
}

}  // namespace

LineChange::LineChange(WriteSteps& steps, const char* action, std::string key, bool existing)
    : steps_(steps), action_(action), key_(std::move(key)) {
    before_ = existing ? storedLine(steps_, key_) : TextList(kColumnCount);
}

bool LineChange::record() {
    const TextList after = storedLine(steps_, key_);
    std::vector<std::pair<std::string, std::string>> was, is;
    for (size_t i = 0; i < kColumnCount; ++i) {
        if (before_[i] == after[i]) continue;
        was.emplace_back(kColumns[i], before_[i]);
        is.emplace_back(kColumns[i], after[i]);
    }
    // A line added has no fields before, a line deleted none after.
    const bool added = before_ == TextList(kColumnCount);
    const bool deleted = after == TextList(kColumnCount);
    recordChange(steps_, {action_, key_, added ? std::string() : fieldsText(was),
                          deleted ? std::string() : fieldsText(is)});
    return true;
}
