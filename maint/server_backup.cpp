#include "maint/server_backup.h"

#include <ctime>
#include <map>
#include <vector>

#include "db/database_location.h"
#include "db/fbal.h"
#include "db/log.h"
#include "db/sql_tools.h"
#include "maint/backup.h"
#include "maint/restored_database_check.h"
#include "maint/service_run.h"

namespace {

const char kBackupFailure[] = "备份数据库失败";
const char kRestoreFailure[] = "恢复数据库失败";

// The live database's path on the server without ".fdb": the slots' files are named after it.
std::string stemOf(const std::string& path) {
    const std::string extension = ".fdb";
    if (path.size() > extension.size() &&
        path.compare(path.size() - extension.size(), extension.size(), extension) == 0)
        return path.substr(0, path.size() - extension.size());
    return path;
}

// "qz_bak3.fdb" -> "<stem>_bak3_a.fbk" (variant 'a' or 'b').
std::string slotFile(const SQLTools& session, const std::string& slotName, char variant) {
    const std::string number = slotName.substr(6, slotName.size() - 10);
    return stemOf(session.databasePath()) + "_bak" + number + "_" + variant + ".fbk";
}

void ensureSlotTable(SQLTools& session) {
    const std::string exists =
        "select count(*) from rdb$relations where rdb$relation_name = 'B_BAK'";
    if (session.queryValue(exists) == "1") return;
    // Two programs may create it at once: the one that loses finds it made.
    session.executeSql(
        "create table B_BAK (SLOT varchar(20) not null primary key,"
        " FILENAME varchar(1000) not null, MADE varchar(40) not null)");
}

// The recorded slots: name, file on the server, when it was made. Empty without the table.
ResultTable slotRecords(SQLTools& session) {
    ResultTable table = session.queryTable("select SLOT, FILENAME, MADE from B_BAK");
    if (!table.empty()) table.erase(table.begin());  // the column names
    return table;
}

std::string recordedFile(SQLTools& session, const std::string& slotName) {
    for (const TextList& row : slotRecords(session))
        if (row.at(0) == slotName) return row.at(1);
    return {};
}

bool storeRecords(SQLTools& session, const ResultTable& records) {
    if (records.empty()) return true;
    ensureSlotTable(session);
    return session.executeBatch(
        {}, "update or insert into B_BAK (SLOT, FILENAME, MADE) values (?, ?, ?) matching (SLOT)",
        records);
}

// The backup tool ends its verbose output with the number of bytes it wrote.
bool backupFinished(const std::vector<std::string>& output) {
    for (const std::string& line : output)
        if (line.find(" bytes written") != std::string::npos) return true;
    return false;
}

bool backUp(SQLTools& session, const std::string& target) {
    std::vector<std::string> output;
    const std::string live = session.databasePath();
    return runService(
               session, kBackupFailure,
               [&](FBAL::IService& service) {
                   service.Backup(live, target, FBAL::brVerbose | FBAL::brNoGarbageCollect);
               },
               output) &&
           backupFinished(output);
}

bool restoreInto(SQLTools& session, const std::string& backupFile, const std::string& database) {
    std::vector<std::string> output;
    return runService(
        session, kRestoreFailure,
        [&](FBAL::IService& service) { service.Restore(backupFile, database, 0, FBAL::brReplace); },
        output);
}

bool serviceTask(SQLTools& session, const std::function<void(FBAL::IService&)>& task) {
    std::vector<std::string> output;
    return runService(session, kRestoreFailure, task, output);
}

// Shuts the live database down unless anyone is attached. False when it was not done; then
// `othersAttached` tells whether attachments were the reason (not, say, missing rights).
bool shutDownUnused(SQLTools& session, const std::string& live, bool& othersAttached) {
    std::vector<std::string> output;
    if (runService(
            session, kRestoreFailure,
            [&](FBAL::IService& service) { service.ShutdownWhenUnused(live); }, output))
        return true;
    othersAttached = false;
    for (const std::string& line : output)
        othersAttached = othersAttached || line.find("shutdown unsuccessful") != std::string::npos;
    return false;
}

void dropQuietly(const DatabaseLocation& location) {
    try {
        FBAL::DropDatabase(location.connectionString(), location.user, location.password);
    } catch (const FBAL::Exception&) {
        // Not there (the usual case) or held: the next restore replaces it.
    }
}

// Attachments other than this session's, without the server's own: other bookkeepers,
// other programs (the server would refuse to shut the database down beside them).
long otherAttachments(SQLTools& session) {
    const std::string count = session.queryValue(
        "select count(*) from mon$attachments"
        " where mon$system_flag = 0 and mon$attachment_id <> current_connection");
    return count.empty() ? 1 : std::stol(count);
}

std::string othersRefusal(long others) {
    const std::string who = others > 0 ? " " + std::to_string(others) + " 个" : "";
    return "恢复没有进行：还有" + who +
           "其他连接正在使用这个数据库（其他会计的 qz 或别的程序）。"
           "恢复会替换全部数据，只能在没有其他人连接时进行。请其他人都退出 qz 后再恢复。";
}

void reattach(SQLTools& session) {
    try {
        session.attach();
    } catch (const FBAL::Exception& failure) {
        session.log().write(kRestoreFailure, failure.FullText());
    }
}

// Replaces the live database by the backup while no one is attached: shuts it down (the
// server refuses while anyone is attached), restores over it, and puts the safety copy
// back if that fails. The session is detached meanwhile and attached again at the end.
bool replaceLive(SQLTools& session, const std::string& backupFile, std::string& refusal) {
    const std::string live = session.databasePath();
    const std::string safety = stemOf(live) + "_replaced.fbk";
    session.detach();
    bool replaced = false;
    if (!backUp(session, safety)) {
        session.log().write(kRestoreFailure, "the live database could not be backed up first");
    } else if (bool othersAttached = false; !shutDownUnused(session, live, othersAttached)) {
        if (othersAttached) refusal = othersRefusal(0);
    } else {
        replaced = restoreInto(session, backupFile, live);
        if (!replaced && !restoreInto(session, safety, live))
            session.log().write(kRestoreFailure,
                                "the live database could not be put back from " + safety);
        if (!replaced) serviceTask(session, [&](FBAL::IService& s) { s.BringOnline(live); });
    }
    reattach(session);
    return replaced && session.attached();
}

}  // namespace

std::map<std::string, std::string> serverBackupTimes(SQLTools& session) {
    std::map<std::string, std::string> times;
    for (const TextList& row : slotRecords(session)) times[row.at(0)] = row.at(2);
    return times;
}

bool serverBackup(SQLTools& session, const std::string& slotName) {
    ensureSlotTable(session);
    const std::string current = recordedFile(session, slotName);
    const std::string first = slotFile(session, slotName, 'a');
    const std::string target = current == first ? slotFile(session, slotName, 'b') : first;
    if (!backUp(session, target)) return false;
    return storeRecords(session, {{slotName, target, backupTimeText(std::time(nullptr))}});
}

bool serverRestore(SQLTools& session, const std::string& slotName, std::string& refusal) {
    const ResultTable records = slotRecords(session);
    const std::string backupFile = recordedFile(session, slotName);
    if (backupFile.empty()) {
        refusal = "所选的备份位置还没有备份，不能恢复。";
        return false;
    }
    // Refused at once while others work (asked again once the backup has been checked).
    if (const long others = otherAttachments(session); others > 0) {
        refusal = othersRefusal(others);
        return false;
    }
    // The backup is restored and checked aside first: the live database is only touched
    // once the backup is known to restore whole.
    DatabaseLocation aside = session.location();
    aside.path = stemOf(aside.path) + "_restore.tmp.fdb";
    dropQuietly(aside);
    std::string reason;
    bool done = restoreInto(session, backupFile, aside.path);
    if (done && !restoredDatabaseIsSound(aside, reason)) {
        session.log().write(kRestoreFailure, reason);
        done = false;
    }
    if (done) {
        const long others = otherAttachments(session);
        if (others > 0) {
            refusal = othersRefusal(others);
            done = false;
        }
    }
    if (done) done = replaceLive(session, backupFile, refusal);
    dropQuietly(aside);
    // The restored database holds the slots as they were at its backup: the later ones are
    // recorded again.
    if (done) storeRecords(session, records);
    return done;
}
