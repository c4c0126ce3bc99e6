/*
 * Builds a new database and fills it with the schema and initial data the program expects.
 * createDeliveredDatabase creates the file or server database, switches forced writes off,
 * attaches and runs fillDatabase, then switches forced writes back on. On any failure it removes
 * the half-made database and rethrows. fillDatabase commits each schema statement separately,
 * creates the change record, inserts the dictionary, reference rows, accounts and tree documents
 * in one transaction, and finally sets up the year guards.
 */
#include "db/delivered_database.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "db/change_record.h"
#include "db/credentials.h"
#include "db/database_location.h"
#include "db/fbal.h"
#include "db/line_key.h"
#include "db/md5.h"
#include "db/sql_quote.h"
#include "db/text_types.h"
#include "db/tree_cipher.h"
#include "db/year_guard.h"

namespace {

// Page size in bytes, passed to CreateDatabaseFile.
constexpr int kPageSize = 16384;
// Years from kFirstYear to kLastYear, both included, become the 15 rows of B_LB5.
constexpr int kFirstYear = 2013;
constexpr int kLastYear = 2027;

// Each text runs and commits in its own transaction before any row is inserted, so the tables
// exist when fillDatabase's inserts use them.
const char* const kSchema[] = {
    "create table B_CYFKB ("
    " DM varchar(20), LB5 varchar(20), LB6 varchar(20), LB7 varchar(100),"
    " LB8 varchar(100), LB9 varchar(100),"
    " LB1 varchar(100), LB2 varchar(100), LB3 varchar(100), LB4 varchar(100),"
    " KM1 varchar(100), KM2 varchar(100), DW1 varchar(100), DW2 varchar(100),"
    " HTJE numeric(18,2), JSJE numeric(18,2), SNYE numeric(18,2), XZYFK numeric(18,2),"
    " XZFK numeric(18,2), QMYE numeric(18,2), SFJE numeric(18,2), FKRQ date,"
    " FKZL numeric(18,2), SH varchar(4), BZ varchar(500))",
    // Line look-ups, updates and deletes by key.
    "create index IDX_B_CYFKB_DM on B_CYFKB (DM)",
    // Period and counterparty conditions of the lists, sums and the statement.
    "create index IDX_B_CYFKB_PERIOD on B_CYFKB (LB5, LB7, KM1, LB9, LB6)",
    // The audit lock of one month: max(sh) where lb5, lb6, lb7 and km1 are given.
    "create index IDX_B_CYFKB_MONTH on B_CYFKB (LB5, LB6, LB7, KM1, SH)",
    "create table B_LB1 (LB varchar(100) not null unique)",
    "create table B_LB2 (LB varchar(100) not null unique)",
    "create table B_LB3 (LB varchar(100) not null unique)",
    "create table B_LB4 (LB varchar(100) not null unique)",
    "create table B_LB5 (LB varchar(100) not null unique)",
    "create table B_LB6 (LB varchar(100) not null unique)",
    "create table B_LB7 (LB varchar(100) not null unique)",
    "create table B_LB8 (LB varchar(100) not null unique)",
    "create table B_LB9 (LB varchar(100) not null unique)",
    "create table ACL (USERNAME varchar(50) not null unique, PASSWORD varchar(50))",
    "create table B_DATA_DIC (TABLE_NAME varchar(31) not null, FIELD_NAME varchar(31) not null,"
    " FIELD_CHINA varchar(100), FIELD_TYPE varchar(10), primary key (TABLE_NAME, FIELD_NAME))",
    "create table B_XML (FILENAME varchar(20) not null primary key, XML_STR blob sub_type text)",
    // Keys of new ledger lines.
    kLineKeySequenceDdl,
};

struct DictionaryRow {
    const char* field;
    const char* type;
    const char* payableCaption;
    const char* receivableCaption;
};

// Each entry gives two dictionary rows with the same type: one for B_CYFKB with payableCaption and
// one for B_CYFKB2 with receivableCaption.
const DictionaryRow kDictionary[] = {
    {"DM", "char", "编码", "编码"},
    {"LB5", "char", "年份", "年份"},
    {"LB6", "char", "月份", "月份"},
    {"LB7", "char", "账套", "账套"},
    {"KM1", "char", "科目一级", "科目一级"},
    {"KM2", "char", "科目二级", "科目二级"},
    {"LB9", "char", "收款方", "付款方"},
    {"LB8", "char", "项目名称", "项目名称"},
    {"DW1", "char", "内部分类一级", "内部分类一级"},
    {"DW2", "char", "内部分类二级", "内部分类二级"},
    {"LB1", "char", "类别一", "类别一"},
    {"LB2", "char", "类别二", "类别二"},
    {"LB3", "char", "类别三", "类别三"},
    {"LB4", "char", "类别四", "类别四"},
    {"HTJE", "num", "合同金额", "合同金额"},
    {"JSJE", "num", "结算金额", "结算金额"},
    {"SNYE", "num", "上年结转_应付款", "上年结转_应收款"},
    {"XZYFK", "num", "新增_应付款", "新增_应收款"},
    {"XZFK", "num", "新增_已付款", "新增_已收款"},
    {"QMYE", "num", "期末余额", "期末余额"},
    {"FKZL", "num", "付款折扣(%)", "收款折扣(%)"},
    {"SFJE", "num", "实付金额", "实收金额"},
    {"FKRQ", "date", "付款日期", "收款日期"},
    {"SH", "char", "审核", "审核"},
    {"BZ", "char", "备注", "备注"},
};

// A two-level tree: each level-1 text with its level-2 texts.
struct TreeBranch {
    const char* text;
    std::vector<const char*> children;
};

const std::vector<TreeBranch> kUnitTree = {
    {"总部", {"财务部", "工程部"}},
    {"分公司", {"一分公司", "二分公司"}},
};

const std::vector<TreeBranch> kAccountTree = {
    {"应付", {"工程款", "材料款", "设备款"}},
    {"应收", {"销售款", "服务款"}},
};

std::string nodeOpening(const std::string& name, const std::string& key) {
    return "<node name=\"" + name + "\" dm=\"" + key + "\">";
}

// Written with explicit end tags: pages put the document into HTML.
std::string treeDocument(const std::vector<TreeBranch>& branches) {
    std::string xml = "<tree>";
    for (const TreeBranch& branch : branches) {
        // For a branch T with child C, the names are "1.T" and "2.C", and the keys come from the
        // paths "1.T|" at level 1 and "1.T|2.C|" at level 2, so a child's key depends on its
        // parent.
        const std::string name = std::string("1.") + branch.text;
        xml += nodeOpening(name, treeNodeKey(name + "|", 1));
        for (const char* child : branch.children) {
            const std::string childName = std::string("2.") + child;
            // A child node is closed at once, while the parent is closed only after all its
            // children, so the nesting mirrors the tree.
            xml += nodeOpening(childName, treeNodeKey(name + "|" + childName + "|", 2)) + "</node>";
        }
        xml += "</node>";
    }
    return xml + "</tree>";
}

TextList initialRows() {
    TextList rows;
    for (const DictionaryRow& row : kDictionary) {
        const std::string values = sqlQuote(row.field) + ",";
        rows.push_back("insert into B_DATA_DIC values ('B_CYFKB'," + values +
                       sqlQuote(row.payableCaption) + "," + sqlQuote(row.type) + ")");
        rows.push_back("insert into B_DATA_DIC values ('B_CYFKB2'," + values +
                       sqlQuote(row.receivableCaption) + "," + sqlQuote(row.type) + ")");
    }
    for (int year = kFirstYear; year <= kLastYear; ++year)
        rows.push_back("insert into B_LB5 values ('" + std::to_string(year) + "')");
    // Months 00 through 12, padded to two digits: 13 rows, with 00 among them.
    for (int month = 0; month <= 12; ++month) {
        const std::string text = (month < 10 ? "0" : "") + std::to_string(month);
        rows.push_back("insert into B_LB6 values ('" + text + "')");
    }
    rows.push_back("insert into B_LB7 values ('默认账套')");
    // Two accounts are delivered in ACL so that the new database can be logged into.
    rows.push_back("insert into ACL (USERNAME, PASSWORD) values ('qz', 'qz')");
    rows.push_back("insert into ACL (USERNAME, PASSWORD) values ('admin', 'admin')");
    return rows;
}

void runInOwnTransaction(const FBAL::Database& db, const std::string& sql) {
    // The statement is closed and the transaction committed before the next schema text runs; an
    // exception from Execute leaves the commit undone and propagates.
    FBAL::Transaction tr = FBAL::TransactionFactory(db);
    tr->Start();
    FBAL::Statement st = FBAL::StatementFactory(db, tr);
    st->Execute(sql);
    st->Close();
    tr->Commit();
}

void storeTree(FBAL::IStatement& insert, const std::string& name, const std::string& text) {
    insert.Set(1, name);
    // The document is stored only through encipherTreeText, not as the plain XML treeDocument
    // builds.
    insert.Set(2, encipherTreeText(text));
    insert.Execute();
}

void fillDatabase(const FBAL::Database& db) {
    for (const char* ddl : kSchema) runInOwnTransaction(db, ddl);
    // The change record's objects are created after the schema and before the transaction that
    // inserts the initial rows.
    createChangeRecord(db);
    FBAL::Transaction tr = FBAL::TransactionFactory(db);
    tr->Start();
    FBAL::Statement st = FBAL::StatementFactory(db, tr);
    // All initial rows and tree documents share one transaction, so they are committed together.
    for (const std::string& sql : initialRows()) st->Execute(sql);
    const std::string units = treeDocument(kUnitTree);
    const std::string accounts = treeDocument(kAccountTree);
    // Prepared once and executed four times, with the name and text set anew each time.
    st->Prepare("insert into B_XML (FILENAME, XML_STR) values (?, ?)");
    storeTree(*st, "dw", units);
    // The names without and with "_re" receive identical copies of the same document.
    storeTree(*st, "dw_re", units);
    storeTree(*st, "km", accounts);
    storeTree(*st, "km_re", accounts);
    st->Close();
    tr->Commit();
    // Runs after the commit, so it sees the committed tables and rows.
    ensureYearGuards(db);
}

void removeHalfMadeDatabase(const DatabaseLocation& location) {
    if (!location.remote()) {
        // The error_code form keeps a failed or absent removal from throwing, so the caller's
        // original exception is the one rethrown.
        std::error_code ignored;
        std::filesystem::remove(location.path, ignored);
        return;
    }
    try {
        FBAL::DropDatabase(location.connectionString(), location.user, location.password);
    } catch (const FBAL::Exception&) {
        // The server is gone or holds it: nothing more can be done from here.
    }
}

}  // namespace

void createDeliveredDatabase(const std::string& path) {
    // Only this path form checks for an existing file; for a server the header leaves the refusal
    // to the server.
    if (std::filesystem::exists(path))
        throw std::runtime_error("the file " + path + " already exists; it is left untouched");
    createDeliveredDatabase(DatabaseLocation{"", path, kDatabaseUser, kDatabasePassword});
}

void createDeliveredDatabase(const DatabaseLocation& location) {
    const std::string name = location.connectionString();
    const std::string& user = location.user;
    const std::string& password = location.password;
    FBAL::CreateDatabaseFile(name, user, password, kPageSize);
    try {
        // Filled without waiting for the disk at every commit; forced writes come on at the end.
        FBAL::SetForcedWrites(name, user, password, false);
        FBAL::Database db = FBAL::DatabaseFactory(location.server, location.path, user, password);
        db->Connect();
        fillDatabase(db);
        db->Disconnect();
        FBAL::SetForcedWrites(name, user, password, true);
    } catch (...) {
        // The bare throw rethrows the original exception unchanged after the cleanup.
        removeHalfMadeDatabase(location);  // a half-made database would be refused next time
        throw;
    }
}
