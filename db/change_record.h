#pragma once
// The record of changes (table B_CZRZ): every change to the ledger and its reference data
// leaves one row, written in the transaction of the change itself, so that a change and
// its record are committed or rolled back together. The rows are never updated or deleted:
// the engine refuses both.
#include <functional>
#include <string>
#include <vector>

#include "db/fbal_database.h"
#include "db/text_types.h"

class SQLTools;
class WriteSteps;

// Action codes as stored in column CZLX.
namespace change_action {
inline constexpr char kAdd[] = "ADD";
inline constexpr char kUpdate[] = "UPDATE";
inline constexpr char kDelete[] = "DELETE";
inline constexpr char kAudit[] = "AUDIT";
inline constexpr char kRelease[] = "RELEASE";
inline constexpr char kCarryForward[] = "CARRY";
inline constexpr char kImport[] = "IMPORT";
inline constexpr char kRestore[] = "RESTORE";
inline constexpr char kListAdd[] = "LIST_ADD";
inline constexpr char kListUpdate[] = "LIST_UPDATE";
inline constexpr char kListDelete[] = "LIST_DELETE";
inline constexpr char kListImport[] = "LIST_IMPORT";
inline constexpr char kTreeAdd[] = "TREE_ADD";
inline constexpr char kTreeDelete[] = "TREE_DELETE";
inline constexpr char kTreeUndo[] = "TREE_UNDO";
inline constexpr char kUserAdd[] = "USER_ADD";
inline constexpr char kUserPassword[] = "USER_PASSWORD";
inline constexpr char kUserDelete[] = "USER_DELETE";
}  // namespace change_action

// An action code and the name the pages show for it.
struct ChangeActionName {
    const char* code;
    const char* name;
};
// Every action, in the order the log page offers them.
const std::vector<ChangeActionName>& changeActionNames();

// What one change did: the action, the key of what it changed (a line key, a list entry, a
// tree node, a user) and the changed fields before and after, as "FIELD=value; ...".
struct ChangeEntry {
    std::string action;
    std::string key;
    std::string before;
    std::string after;
};

// Writes the record of `entry` inside the transaction of `steps`, by the steps' author.
// The engine's refusal throws, so the change is rolled back with its record.
void recordChange(WriteSteps& steps, const ChangeEntry& entry);

// Runs `statements` in one write transaction and, when they changed any row, records the
// entry that `entryOf` makes from the rows each statement changed. False when a statement
// or the record fails (nothing is kept then).
bool executeRecorded(SQLTools& session, const TextList& statements,
                     const std::function<ChangeEntry(const std::vector<long long>&)>& entryOf);

// "A=1; B=2" from pairs of a name and a value.
std::string fieldsText(const std::vector<std::pair<std::string, std::string>>& fields);

// Whether an SQL text names the change record's table (the pages' SQL routes refuse it).
bool namesChangeRecord(const std::string& sql);

// Creates table, sequence, indexes, guard trigger and dictionary rows of the record.
void createChangeRecord(const FBAL::Database& database);
// The same for an older file that has no record yet.
void ensureChangeRecord(const FBAL::Database& database);
