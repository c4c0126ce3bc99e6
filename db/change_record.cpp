#include "db/change_record.h"

#include "db/fbal.h"
#include "db/sql_tools.h"

namespace {

// Longest stored texts, in bytes; longer ones are cut at a whole character.
constexpr size_t kUserBytes = 50;
constexpr size_t kWorkstationBytes = 100;
constexpr size_t kKeyBytes = 200;
constexpr size_t kTextBytes = 8000;

// No index and no sequence: a record costs a line saved one more page written (the
// record's data page) and no other. Each index, or a sequence drawn, would be a page more
// at every commit; the log page reads the record by scanning it.
const char* const kSchema[] = {
    "create table B_CZRZ (ID bigint not null,"
    " CZSJ timestamp default current_timestamp not null, CZYH varchar(50), CZGZZ varchar(100),"
    " CZLX varchar(20) not null, CZDM varchar(200), CZQ varchar(8000), CZH varchar(8000))",
    "create exception E_QZ_CZRZ_KEPT 'The change record is kept as written.'",
    "create trigger T_B_CZRZ_KEPT for B_CZRZ before update or delete as"
    " begin exception E_QZ_CZRZ_KEPT; end",
};

// Captions of the log page's grid.
const char* const kDictionary[][2] = {
    {"CZSJ", "时间"}, {"CZYH", "用户"},  {"CZGZZ", "工作站"}, {"CZLX", "操作"},
    {"CZDM", "编码"}, {"CZQ", "修改前"}, {"CZH", "修改后"},
};

// The number of a record: the milliseconds of its time since 2000, then the last three
// digits of its transaction's number. It grows with the time of the change, so the newest
// has the greatest, and two changes of one millisecond still differ.
const char kInsert[] =
    "insert into B_CZRZ (ID,CZSJ,CZYH,CZGZZ,CZLX,CZDM,CZQ,CZH) values ("
    "datediff(millisecond from timestamp '2000-01-01 00:00:00' to current_timestamp)*1000"
    "+mod(current_transaction,1000),current_timestamp,?,?,?,?,?,?)";

// At most `most` bytes of a GBK text, never half a double-byte character.
std::string cutText(const std::string& text, size_t most) {
    if (text.size() <= most) return text;
    size_t end = 0;
    while (end < text.size()) {
        const bool lead = static_cast<unsigned char>(text[end]) >= 0x81 && end + 1 < text.size();
        const size_t next = end + (lead ? 2 : 1);
        if (next > most) break;
        end = next;
    }
    return text.substr(0, end);
}

void runInOwnTransaction(const FBAL::Database& database, const std::string& sql) {
    FBAL::Transaction transaction = FBAL::TransactionFactory(database);
    transaction->Start();
    FBAL::Statement statement = FBAL::StatementFactory(database, transaction);
    statement->Execute(sql);
    statement->Close();
    transaction->Commit();
}

bool recordPresent(const FBAL::Database& database) {
    FBAL::Transaction transaction = FBAL::TransactionFactory(database);
    transaction->Start();
    FBAL::Statement statement = FBAL::StatementFactory(database, transaction);
    statement->Execute("select 1 from rdb$relations where rdb$relation_name='B_CZRZ'");
    const bool present = statement->Fetch();
    statement->Close();
    transaction->Commit();
    return present;
}

}  // namespace

const std::vector<ChangeActionName>& changeActionNames() {
    using namespace change_action;
    static const std::vector<ChangeActionName> names = {
        {kAdd, "增加明细"},        {kUpdate, "修改明细"},       {kDelete, "删除明细"},
        {kAudit, "审核"},          {kRelease, "退审"},          {kCarryForward, "跨年余额转入"},
        {kImport, "导入明细"},     {kRestore, "数据恢复"},      {kListAdd, "增加类别"},
        {kListUpdate, "修改类别"}, {kListDelete, "删除类别"},   {kListImport, "导入付(收)款方"},
        {kTreeAdd, "增加分类"},    {kTreeDelete, "删除分类"},   {kTreeUndo, "撤销分类修改"},
        {kUserAdd, "增加用户"},    {kUserPassword, "修改密码"}, {kUserDelete, "删除用户"},
    };
    return names;
}

void recordChange(WriteSteps& steps, const ChangeEntry& entry) {
    const ChangeAuthor& author = steps.author();
    if (!author.recorded) return;
    steps.execute(kInsert,
                  {cutText(author.user, kUserBytes), cutText(author.workstation, kWorkstationBytes),
                   entry.action, cutText(entry.key, kKeyBytes), cutText(entry.before, kTextBytes),
                   cutText(entry.after, kTextBytes)});
}

bool executeRecorded(SQLTools& session, const TextList& statements,
                     const std::function<ChangeEntry(const std::vector<long long>&)>& entryOf) {
    return session.inTransaction([&](WriteSteps& steps) {
        std::vector<long long> changed;
        long long total = 0;
        for (const std::string& sql : statements) {
            changed.push_back(steps.execute(sql));
            total += changed.back();
        }
        if (total > 0) recordChange(steps, entryOf(changed));
        return true;
    });
}

std::string fieldsText(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string text;
    for (const auto& [name, value] : fields) {
        if (!text.empty()) text += "; ";
        text += name + "=" + value;
    }
    return text;
}

bool namesChangeRecord(const std::string& sql) {
    return asciiUpperCased(sql).find("B_CZRZ") != std::string::npos;
}

void createChangeRecord(const FBAL::Database& database) {
    for (const char* ddl : kSchema) runInOwnTransaction(database, ddl);
    FBAL::Transaction transaction = FBAL::TransactionFactory(database);
    transaction->Start();
    FBAL::Statement statement = FBAL::StatementFactory(database, transaction);
    statement->Prepare("insert into B_DATA_DIC values ('B_CZRZ',?,?,'char')");
    for (const auto& row : kDictionary) {
        statement->Set(1, std::string(row[0]));
        statement->Set(2, std::string(row[1]));
        statement->Execute();
    }
    statement->Close();
    transaction->Commit();
}

void ensureChangeRecord(const FBAL::Database& database) {
    if (recordPresent(database)) return;
    try {
        createChangeRecord(database);
    } catch (const FBAL::Exception&) {
        // Another attachment may have created it meanwhile; only a record still missing fails.
        if (!recordPresent(database)) throw;
    }
}
