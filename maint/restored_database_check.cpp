/*
 * Decides whether a database file written by a restore can be used: it attaches through FBAL in a
 * read-only transaction, requires shutdown mode 0, requires at least one user table and counts
 * every user table without an error. The path overload supplies an empty server and the program's
 * account, then forwards to the location overload, which does all the work. Any FBAL exception
 * ends the check, with its full text as the reason.
 */
#include "maint/restored_database_check.h"

#include <vector>

#include "db/credentials.h"
#include "db/database_location.h"
#include "db/fbal.h"

namespace {

// Runs sql and returns column 1 of every fetched row as text, in fetch order; the counts below
// call it only to make the engine read the rows.
std::vector<std::string> column(const FBAL::Database& db, const FBAL::Transaction& tr,
                                const std::string& sql) {
    FBAL::Statement statement = FBAL::StatementFactory(db, tr);
    statement->Execute(sql);
    std::vector<std::string> values;
    while (statement->Fetch()) {
        std::string value;
        statement->Get(1, value);
        values.push_back(value);
    }
    statement->Close();
    return values;
}

// Only trailing blanks are removed, because system-table names come back blank-padded and would
// otherwise be quoted into the identifier.
std::string trimmedRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

bool restoredDatabaseIsSound(const std::string& path, std::string& reason) {
    return restoredDatabaseIsSound(DatabaseLocation{"", path, kDatabaseUser, kDatabasePassword},
                                   reason);
}

bool restoredDatabaseIsSound(const DatabaseLocation& location, std::string& reason) {
    try {
        FBAL::Database db =
            FBAL::DatabaseFactory(location.server, location.path, location.user, location.password);
        db->Connect();
        FBAL::Transaction tr = FBAL::TransactionFactory(db, FBAL::amRead);
        tr->Start();
        const std::vector<std::string> mode =
            column(db, tr, "select mon$shutdown_mode from mon$database");
        // Passes only on exactly one row whose value is "0"; no row, several rows or any other
        // mode fails.
        if (mode.size() != 1 || mode[0] != "0") {
            reason = "the restored database was left shut down: the restore did not complete";
            return false;
        }
        const std::vector<std::string> tables =
            column(db, tr,
                   "select rdb$relation_name from rdb$relations "
                   "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null");
        if (tables.empty()) {
            reason = "the restored database holds no tables";
            return false;
        }
        // Counting reads every data page of each table.
        for (const std::string& table : tables)
            column(db, tr, "select count(*) from \"" + trimmedRight(table) + "\"");
        tr->Commit();
        db->Disconnect();
        return true;
    } catch (const FBAL::Exception& error) {
        reason = error.FullText();
        return false;
    }
}
