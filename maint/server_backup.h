#pragma once
// Backup slots of a ledger on a Firebird server. The slots are backup files on the server's
// side, beside the database: for /srv/qz/qz.fdb, /srv/qz/qz_bak3_a.fbk or qz_bak3_b.fbk for
// slot qz_bak3.fdb (a new backup goes to the file the slot does not use, so a failed one
// keeps the slot's older backup). The table B_BAK of the database records which file holds
// each slot and when it was made, since the program cannot look at the server's files.
#include <map>
#include <string>

class SQLTools;

// Slot name -> when its backup was made, for the slots that hold one.
std::map<std::string, std::string> serverBackupTimes(SQLTools& session);
bool serverBackup(SQLTools& session, const std::string& slotName);
// Restores into a new database on the server and checks it; then, only when no other
// program is attached, backs the live database up to <name>_replaced.fbk beside it, shuts
// it down (refused by the server if anyone attached meanwhile) and restores the slot over
// it. False with `refusal` (GBK, for the page) set when others are attached.
bool serverRestore(SQLTools& session, const std::string& slotName, std::string& refusal);
