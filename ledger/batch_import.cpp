// Batch import of ledger lines (insertPL) and of payees (insertPL2) from a workbook.
#include <malloc.h>

#include <functional>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "beans/xml_tree.h"
#include "db/amount.h"
#include "db/data_dictionary.h"
#include "db/html_escape.h"
#include "db/line_key.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"
#include "ledger/period_lock.h"
#include "ledger/qzfk.h"
#include "report/spreadsheet.h"

namespace {

const char* const kTableHead =
    "<table align=center border=1 cellspacing=0 cellpadding=0"
    " bordercolordark='#FFFFFF' bordercolor='#9DB8E3' width='70%'>";
const char* const kColumns =
    "LB5,LB6,LB7,KM2,LB9,LB8,DW2,LB1,LB2,LB3,LB4,HTJE,JSJE,SNYE,XZYFK,XZFK,QMYE,FKZL,SFJE,"
    "FKRQ,BZ";
constexpr size_t kColumnCount = 21;

// Messages of the list checks, by position 0 .. 10.
const char* const kListMessages[] = {
    "行 (年份) 列数据不标准:<font color=red>",
    "行 (月份) 列数据不标准:<font color=red>",
    "行 (帐套) 列数据不标准:<font color=red>",
    "行 (科目二级) 列数据不标准:<font color=red>",
    "行 (收款方) 列数据不标准:<font color=red>",
    "行 (项目名称) 列数据不标准:<font color=red>",
    "行 (内部分类二级) 列数据不标准:<font color=red>",
    "行 (类别一) 列数据不标准:<font color=red>",
    "行 (类别二) 列数据不标准:<font color=red>",
    "行 (类别三) 列数据不标准:<font color=red>",
    "行 (类别四) 列数据不标准:<font color=red>",
};

using NameSet = std::unordered_set<std::string>;

// The non-empty entries of a category list, read once for the call.
NameSet listSet(SQLTools& session, const char* number) {
    NameSet set;
    for (std::string& value : session.queryDistinct(std::string("select lb from b_lb") + number))
        if (!value.empty()) set.insert(std::move(value));
    return set;
}

NameSet levelSet(XmlTree& tree) {
    NameSet set;
    for (std::string& text : tree.levelTexts("2"))
        if (!text.empty()) set.insert(std::move(text));
    return set;
}

// Level-1 names of level-2 nodes, looked up once per distinct name.
class ParentCache {
  public:
    explicit ParentCache(XmlTree& tree) : tree_(tree) {}
    const std::string& parentOf(const std::string& level2) {
        auto it = cache_.find(level2);
        if (it == cache_.end()) it = cache_.emplace(level2, tree_.parentText("2." + level2)).first;
        return it->second;
    }

  private:
    XmlTree& tree_;
    std::unordered_map<std::string, std::string> cache_;
};

using LineSink = std::function<void(FieldMap&&)>;
constexpr size_t kLinesPerStep = 5000;

// Every line in one transaction, each under a key of its own from one block of the sequence,
// through one prepared INSERT; false when there is none or the engine refuses one. `produce`
// hands the `count` lines to its sink one at a time; they are written in steps of
// kLinesPerStep, so that only one step's parameters are held.
bool storeLines(SQLTools& session, size_t count,
                const std::function<void(const LineSink&)>& produce) {
    if (count == 0) return false;
    const PreparedInsert insert = preparedInsert(fieldTypes(session, "B_CYFKB"), "B_CYFKB");
    return session.inTransaction([&](WriteSteps& steps) {
        const TextList keys = reserveLineKeys(steps, count);
        ResultTable parameters;
        size_t stored = 0;
        produce([&](FieldMap&& line) {
            if (stored == count)
                throw std::runtime_error("the workbook holds more lines than read");
            line["DM"] = keys[stored++];
            parameters.push_back(insertParameters(insert, line));
            if (parameters.size() == kLinesPerStep) {
                steps.executeRows(insert.sql, parameters);
                parameters.clear();
            }
        });
        if (!parameters.empty()) steps.executeRows(insert.sql, parameters);
        return stored == count;
    });
}

// A workbook without data rows (an empty file, or the template with its captions only).
const char* const kNoDataRows =
    "<font color=red>导入文件中没有数据行（空文件或只有标题行的导入格式文件），"
    "没有导入任何数据。</font>";

void addMessage(std::string& html, const std::string& text) {
    html += "<tr><td HEIGHT=25>" + text + "</td></tr>";
}

// The row messages of a refused import: the first kMaxRowMessages are shown, the rest
// counted, so that a file of a million bad rows still answers with a page of its size.
class RowMessages {
  public:
    static constexpr size_t kMaxRowMessages = 300;
    explicit RowMessages(std::string& html) : html_(html) {}
    void add(const std::string& text) {
        if (++count_ <= kMaxRowMessages) addMessage(html_, text);
    }
    bool any() const { return count_ > 0; }
    void finish() {
        if (count_ > kMaxRowMessages)
            addMessage(html_, "<font color=red>另有 " + std::to_string(count_ - kMaxRowMessages) +
                                  " 条错误未列出。</font>");
    }

  private:
    std::string& html_;
    size_t count_ = 0;
};

// Gives the memory of a large import back to the system when the import ends, so the
// program does not keep the size of its largest import for the rest of its run.
struct ReleaseMemoryAtEnd {
    ~ReleaseMemoryAtEnd() { malloc_trim(0); }
};

}  // namespace

std::string QzFk::insertPL(const FieldMap& fields) {
    const ReleaseMemoryAtEnd release;
    std::string html = kTableHead;

    // Reference lists: positions 0 .. 10 of a row, each with the set it must be in.
    const NameSet year = listSet(session_, "5"), month = listSet(session_, "6"),
                  book = listSet(session_, "7"), project = listSet(session_, "8"),
                  payee = listSet(session_, "9"), list1 = listSet(session_, "1"),
                  list2 = listSet(session_, "2"), list3 = listSet(session_, "3"),
                  list4 = listSet(session_, "4");
    XmlTree accounts(session_, "km");
    XmlTree units(session_, "dw");
    const NameSet accountNames = levelSet(accounts), unitNames = levelSet(units);
    ParentCache sides(accounts), unitParents(units);
    const NameSet* const lists[] = {&year,      &month, &book,  &accountNames, &payee, &project,
                                    &unitNames, &list1, &list2, &list3,        &list4};

    // First pass over the rows: every one is checked, none is kept.
    std::string xmlPath;
    TextList captions;
    size_t index = 0, lines = 0;
    std::unordered_map<std::string, bool> locks;  // per booking period
    RowMessages messages(html);
    try {
        xmlPath = workbookToXml(fieldOf(fields, "EFile_Path"), programFolder_);
        forEachSpreadsheetRow(xmlPath, [&](TextList& row) {
            if (index++ == 0) {
                captions = row;
                return;
            }
            if (captions.size() < kColumnCount) return;
            ++lines;
            const std::string n = std::to_string(index);
            for (size_t pos = 0; pos <= 4; ++pos)
                if (row[pos].empty()) {
                    messages.add("第" + n + "行 (" + htmlEscape(captions[pos]) +
                                 ") 列数据不能为空。");
                }
            for (size_t pos = 0; pos <= 10; ++pos) {
                const std::string& value = row[pos];
                bool checked = true;
                if (pos == 5 || pos == 6) checked = !value.empty();  // optional columns
                if (pos >= 7) checked = !lists[pos]->empty();        // only lists with entries
                if (checked && (value.empty() || !lists[pos]->count(value))) {
                    messages.add("第" + n + kListMessages[pos] + htmlEscape(value) + "</font>");
                }
            }
            for (size_t pos = 11; pos <= 18; ++pos)
                if (!row[pos].empty() && !isAmount(row[pos])) {
                    messages.add("第" + n + "行 (" + htmlEscape(captions[pos]) +
                                 ") 列数据不能转换成数字:<font color=red>" + htmlEscape(row[pos]) +
                                 "</font>");
                }
            const std::string& side = sides.parentOf(row[3]);
            const std::string period = row[0] + '\x01' + row[1] + '\x01' + row[2] + '\x01' + side;
            auto lock = locks.find(period);
            if (lock == locks.end())
                lock = locks.emplace(period, isPeriodLocked(session_, row[0], row[1], row[2], side))
                           .first;
            if (lock->second) {
                messages.add("第" + n + "行: <font color=red>" + htmlEscape(row[1]) +
                             "月的数据已经审核，不能继续导入或录入</font>");
            }
        });
    } catch (const WorkbookError& error) {
        addMessage(html, "<font color=red>" + htmlEscape(error.what()) + "</font>");
        return html;
    } catch (const std::bad_alloc&) {
        addMessage(html, "<font color=red>导入文件太大，内存不足，没有导入。</font>");
        return html;
    }
    if (index < 2) {
        addMessage(html, kNoDataRows);
        return html;
    }
    if (captions.size() < kColumnCount) {
        addMessage(html, "<font color=red>导入文件只有 " + std::to_string(captions.size()) +
                             " 列，需要 " + std::to_string(kColumnCount) +
                             " 列（见导入格式文件）。</font>");
        return html;
    }
    if (messages.any()) {
        messages.finish();
        return html;
    }

    // Second pass: each row becomes its line as it is read.
    const TextList names = splitText(kColumns, ',');
    auto produce = [&](const LineSink& store) {
        bool first = true;
        forEachSpreadsheetRow(xmlPath, [&](TextList& row) {
            if (first) {
                first = false;
                return;
            }
            FieldMap line;
            for (size_t k = 0; k < kColumnCount; ++k) line[names[k]] = std::move(row[k]);
            line["KM1"] = sides.parentOf(line["KM2"]);
            line["DW1"] = line["DW2"].empty() ? std::string() : unitParents.parentOf(line["DW2"]);
            deriveBalances(line);  // SNYE stays for every month
            store(std::move(line));
        });
    };
    const bool written = storeLines(session_, lines, produce);
    addMessage(html, written ? "数据增加成功!" : "<font color=red>数据增加失败!!!</font>");
    if (written) addMessage(html, "共导入 " + std::to_string(lines) + " 行数据。");
    return html;
}

bool QzFk::insertPL2(const FieldMap& fields, std::string* why) {
    ResultTable rows;
    try {
        rows = readWorkbookRows(fieldOf(fields, "EFile_Path"), programFolder_);
    } catch (const WorkbookError&) {
        return false;  // an unreadable workbook adds no payee; the page reports the failure
    }
    NameSet known;
    for (std::string& name : session_.queryDistinct("select LB from B_LB9"))
        known.insert(std::move(name));
    bool anyName = false;
    TextList statements;
    for (size_t index = 1; index < rows.size(); ++index) {
        if (rows[index].empty() || rows[index][0].empty()) continue;
        anyName = true;
        const std::string& name = rows[index][0];
        // Existing names are skipped; a name twice in the file is stored once.
        if (known.insert(name).second)
            statements.push_back("insert into B_LB9 values (" + sqlQuote(name) + ")");
    }
    if (!anyName || statements.empty()) {
        if (why != nullptr)
            *why = anyName ? "导入文件中的付（收）款方都已经存在，没有需要增加的。"
                           : "导入文件中没有付（收）款方（空文件或只有标题行），没有导入任何数据。";
        return false;
    }
    return session_.executeBatch(std::move(statements));
}
