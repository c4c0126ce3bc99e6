/*
 * Creates and claims the B_NDSD guard rows that make writers of one ledger year take turns.
 * ensureYearGuards creates the table and then its kYearGuardSlots rows, each in its own committed
 * transaction. claimYearGuards increments CLAIMS of each needed slot inside the caller's
 * transaction, so a second writer of that slot waits until the first one ends.
 */
#include "db/year_guard.h"

#include <set>

#include "db/fbal.h"
#include "db/sql_tools.h"

const char kYearGuardDdl[] =
    "create table B_NDSD (SLOT integer not null primary key, CLAIMS bigint default 0 not null)";

namespace {

bool guardTablePresent(FBAL::IStatement& statement) {
    statement.Execute("select 1 from rdb$relations where rdb$relation_name='B_NDSD'");
    const bool present = statement.Fetch();
    statement.Close();
    return present;
}

void createGuardTable(const FBAL::Database& database) {
    FBAL::Transaction transaction = FBAL::TransactionFactory(database);
    transaction->Start();
    FBAL::Statement statement = FBAL::StatementFactory(database, transaction);
    // The presence check runs in the same transaction as the DDL, so a second run skips the
    // create.
    if (!guardTablePresent(*statement)) statement->Execute(kYearGuardDdl);
    statement->Close();
    transaction->Commit();
}

// The slots missing from the table, each added once (a slot already there is left as it is,
// so that a writer holding it is not disturbed).
void addMissingSlots(const FBAL::Database& database) {
    FBAL::Transaction transaction = FBAL::TransactionFactory(database);
    transaction->Start();
    FBAL::Statement statement = FBAL::StatementFactory(database, transaction);
    statement->Execute("select cast(count(*) as integer) from B_NDSD");
    statement->Fetch();
    int present = 0;
    statement->Get(1, present);
    statement->Close();
    // Inserts only when rows are missing. The recursive query yields SLOT 0..kYearGuardSlots-1,
    // and the not-exists filter leaves existing slots untouched.
    if (present < kYearGuardSlots) {
        statement->Execute(
            "insert into B_NDSD (SLOT) with recursive n (SLOT) as (select 0 from rdb$database"
            " union all select SLOT+1 from n where SLOT<" +
            std::to_string(kYearGuardSlots - 1) +
            ") select SLOT from n where not exists (select 1 from B_NDSD g where g.SLOT=n.SLOT)");
    }
    statement->Close();
    transaction->Commit();
}

}  // namespace

void ensureYearGuards(const FBAL::Database& database) {
    // Retried once; a second SQLException propagates to the caller.
    try {
        createGuardTable(database);
        addMissingSlots(database);
    } catch (const FBAL::SQLException&) {
        // Another program attaching the same older file at once made them first.
        createGuardTable(database);
        addMissingSlots(database);
    }
}

int yearGuardSlot(const std::string& year) {
    // At most nine digits, so std::stoi cannot overflow an int. "2024" gives 2024 % 64 = 40, while
    // a ten-digit or non-digit text goes to the digest.
    const bool number = !year.empty() && year.size() <= 9 &&
                        year.find_first_not_of("0123456789") == std::string::npos;
    if (number) return std::stoi(year) % kYearGuardSlots;
    unsigned digest = 2166136261u;  // FNV-1a over the bytes of the text
    for (unsigned char byte : year) digest = (digest ^ byte) * 16777619u;
    return static_cast<int>(digest % kYearGuardSlots);
}

void claimYearGuards(WriteSteps& steps, const TextList& years) {
    std::set<int> slots;
    // The set drops duplicates and orders the slots ascending: "2024" and "2088" both map to slot
    // 40, which is claimed once.
    for (const std::string& year : years) slots.insert(yearGuardSlot(year));
    for (int slot : slots)
        steps.executeWhenFree("update B_NDSD set CLAIMS=CLAIMS+1 where SLOT=?",
                              {std::to_string(slot)});
}
