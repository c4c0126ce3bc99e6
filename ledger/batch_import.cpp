// Batch import of ledger lines (insertPL) and of payees (insertPL2) from a workbook.
#include <malloc.h>

#include <functional>
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "beans/xml_tree.h"
#include "db/amount.h"
#include "db/change_record.h"
#include "db/data_dictionary.h"
#include "db/html_escape.h"
#include "db/line_key.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"
#include "db/year_guard.h"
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

// A booking period the workbook writes into: year, month, book, side.
struct Period {
    std::string year, month, book, side;
    bool operator<(const Period& other) const {
        return std::tie(year, month, book, side) <
               std::tie(other.year, other.month, other.book, other.side);
    }
};

// Why a write pass stored nothing beyond a failure of the engine.
enum class WriteRefusal { none, audited, busy };

// The periods' years are claimed first (see year_guard.h), then their audit locks are asked
// again: a period audited after the check pass refuses the whole import.
bool periodsStillOpen(WriteSteps& steps, const std::set<Period>& periods) {
    TextList years;
    for (const Period& period : periods) years.push_back(period.year);
    claimYearGuards(steps, years);
    for (const Period& period : periods)
        if (isPeriodLocked(steps, period.year, period.month, period.book, period.side))
            return false;
    return true;
}

// Every line in one transaction, each under a key of its own from one block of the sequence,
// through one prepared INSERT; false when there is none or the engine refuses one. `produce`
// hands the `count` lines to its sink one at a time; they are written in steps of
// kLinesPerStep, so that only one step's parameters are held.
bool storeLines(SQLTools& session, size_t count, const std::set<Period>& periods,
                const std::function<void(const LineSink&)>& produce, WriteRefusal& refusal) {
    refusal = WriteRefusal::none;
    if (count == 0) return false;
    const PreparedInsert insert = preparedInsert(fieldTypes(session, "B_CYFKB"), "B_CYFKB");
    const WriteOutcome outcome = session.write([&](WriteSteps& steps) {
        if (!periodsStillOpen(steps, periods)) {
            refusal = WriteRefusal::audited;
            return false;
        }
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
        recordChange(
            steps,
            {change_action::kImport, {}, {}, fieldsText({{"行数", std::to_string(stored)}})});
        return stored == count;
    });
    if (outcome == WriteOutcome::busy) refusal = WriteRefusal::busy;
    return outcome == WriteOutcome::committed;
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

// What a row is checked against, read once per import: the category lists by position
// 0 .. 10 of a row, and the trees that give the side of an account and the parent of a unit.
class ReferenceLists {
  public:
    explicit ReferenceLists(SQLTools& session)
        : session_(session),
          year_(listSet(session, "5")),
          month_(listSet(session, "6")),
          book_(listSet(session, "7")),
          project_(listSet(session, "8")),
          payee_(listSet(session, "9")),
          list1_(listSet(session, "1")),
          list2_(listSet(session, "2")),
          list3_(listSet(session, "3")),
          list4_(listSet(session, "4")),
          accounts_(session, "km"),
          units_(session, "dw"),
          accountNames_(levelSet(accounts_)),
          unitNames_(levelSet(units_)),
          sides_(accounts_),
          unitParents_(units_) {}

    const NameSet& at(size_t pos) const { return *lists_[pos]; }
    const std::string& sideOf(const std::string& account) { return sides_.parentOf(account); }
    const std::string& unitParentOf(const std::string& unit) { return unitParents_.parentOf(unit); }
    // Whether the period is audited now; asked once per period and import.
    bool locked(const Period& period) {
        auto lock = locks_.find(period);
        if (lock == locks_.end())
            lock = locks_
                       .emplace(period, isPeriodLocked(session_, period.year, period.month,
                                                       period.book, period.side))
                       .first;
        return lock->second;
    }

  private:
    SQLTools& session_;
    const NameSet year_, month_, book_, project_, payee_, list1_, list2_, list3_, list4_;
    XmlTree accounts_, units_;
    const NameSet accountNames_, unitNames_;
    ParentCache sides_, unitParents_;
    const NameSet* const lists_[11] = {&year_,  &month_,   &book_,      &accountNames_,
                                       &payee_, &project_, &unitNames_, &list1_,
                                       &list2_, &list3_,   &list4_};
    std::map<Period, bool> locks_;
};

// What the check pass learnt of the workbook.
struct CheckedWorkbook {
    std::string xmlPath;
    TextList captions;
    size_t rowsRead = 0;  // the caption row included
    size_t lines = 0;     // data rows
    std::set<Period> periods;
};

// The messages of one data row (row number `n` as text) into `messages`.
void checkRow(const TextList& row, const TextList& captions, const std::string& n,
              ReferenceLists& lists, RowMessages& messages, std::set<Period>& periods) {
    for (size_t pos = 0; pos <= 4; ++pos)
        if (row[pos].empty())
            messages.add("第" + n + "行 (" + htmlEscape(captions[pos]) + ") 列数据不能为空。");
    for (size_t pos = 0; pos <= 10; ++pos) {
        const std::string& value = row[pos];
        bool checked = true;
        if (pos == 5 || pos == 6) checked = !value.empty();  // optional columns
        if (pos >= 7) checked = !lists.at(pos).empty();      // only lists with entries
        if (checked && (value.empty() || !lists.at(pos).count(value)))
            messages.add("第" + n + kListMessages[pos] + htmlEscape(value) + "</font>");
    }
    for (size_t pos = 11; pos <= 18; ++pos)
        if (!row[pos].empty() && !isAmount(row[pos]))
            messages.add("第" + n + "行 (" + htmlEscape(captions[pos]) +
                         ") 列数据不能转换成数字:<font color=red>" + htmlEscape(row[pos]) +
                         "</font>");
    const Period period{row[0], row[1], row[2], lists.sideOf(row[3])};
    periods.insert(period);
    if (lists.locked(period))
        messages.add("第" + n + "行: <font color=red>" + htmlEscape(row[1]) +
                     "月的数据已经审核，不能继续导入或录入</font>");
}

// First pass over the rows: every one is checked, none is kept.
CheckedWorkbook checkWorkbook(const FieldMap& fields, const std::string& programFolder,
                              ReferenceLists& lists, RowMessages& messages) {
    CheckedWorkbook book;
    book.xmlPath = workbookToXml(fieldOf(fields, "EFile_Path"), programFolder);
    forEachSpreadsheetRow(book.xmlPath, [&](TextList& row) {
        if (book.rowsRead++ == 0) {
            book.captions = row;
            return;
        }
        if (book.captions.size() < kColumnCount) return;
        ++book.lines;
        checkRow(row, book.captions, std::to_string(book.rowsRead), lists, messages, book.periods);
    });
    return book;
}

// The refusal of a workbook whose shape allows no import, empty when it has data rows
// under enough columns.
std::string shapeRefusal(const CheckedWorkbook& book) {
    if (book.rowsRead < 2) return kNoDataRows;
    if (book.captions.size() < kColumnCount)
        return "<font color=red>导入文件只有 " + std::to_string(book.captions.size()) +
               " 列，需要 " + std::to_string(kColumnCount) + " 列（见导入格式文件）。</font>";
    return {};
}

// Second pass: each row becomes its line as it is read, all in one transaction.
void writeWorkbook(SQLTools& session, const CheckedWorkbook& book, ReferenceLists& lists,
                   std::string& html) {
    const TextList names = splitText(kColumns, ',');
    auto produce = [&](const LineSink& store) {
        bool first = true;
        forEachSpreadsheetRow(book.xmlPath, [&](TextList& row) {
            if (first) {
                first = false;
                return;
            }
            FieldMap line;
            for (size_t k = 0; k < kColumnCount; ++k) line[names[k]] = std::move(row[k]);
            line["KM1"] = lists.sideOf(line["KM2"]);
            line["DW1"] = line["DW2"].empty() ? std::string() : lists.unitParentOf(line["DW2"]);
            deriveBalances(line);  // SNYE stays for every month
            store(std::move(line));
        });
    };
    WriteRefusal refusal = WriteRefusal::none;
    const bool written = storeLines(session, book.lines, book.periods, produce, refusal);
    if (refusal == WriteRefusal::audited)
        addMessage(html,
                   "<font color=red>导入的月份中有数据在检查之后已经审核，"
                   "没有导入任何数据。</font>");
    if (refusal == WriteRefusal::busy)
        addMessage(html, std::string("<font color=red>") + kBusyYearMessage + "</font>");
    addMessage(html, written ? "数据增加成功!" : "<font color=red>数据增加失败!!!</font>");
    if (written) addMessage(html, "共导入 " + std::to_string(book.lines) + " 行数据。");
}

}  // namespace

std::string QzFk::insertPL(const FieldMap& fields) {
    const ReleaseMemoryAtEnd release;
    std::string html = kTableHead;
    ReferenceLists lists(session_);
    RowMessages messages(html);
    CheckedWorkbook book;
    try {
        book = checkWorkbook(fields, programFolder_, lists, messages);
    } catch (const WorkbookError& error) {
        addMessage(html, "<font color=red>" + htmlEscape(error.what()) + "</font>");
        return html;
    } catch (const std::bad_alloc&) {
        addMessage(html, "<font color=red>导入文件太大，内存不足，没有导入。</font>");
        return html;
    }
    if (const std::string refusal = shapeRefusal(book); !refusal.empty()) {
        addMessage(html, refusal);
        return html;
    }
    if (messages.any()) {
        messages.finish();
        return html;
    }
    writeWorkbook(session_, book, lists, html);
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
    return executeRecorded(session_, statements, [&](const std::vector<long long>&) {
        return ChangeEntry{change_action::kListImport,
                           "LB9",
                           {},
                           fieldsText({{"新增名称数", std::to_string(statements.size())}})};
    });
}
