#pragma once
// Ten backup slots db/qz_bak1.fdb .. qz_bak10.fdb through the embedded service manager; on
// a server, backup files beside the database on the server's side (maint/server_backup.h).
#include <ctime>
#include <string>

class SQLTools;

// True for exactly "qz_bak1.fdb" .. "qz_bak10.fdb".
bool isBackupSlotName(const std::string& name);
// Inner HTML for "bfDiv" and "reDiv": the slots of db/ of the program folder.
std::string backupSlotList(const std::string& folder, const std::string& divId,
                           const std::string& listId);
// The same for the session's database: the folder's slots, or the server's.
std::string backupSlotList(SQLTools& session, const std::string& divId, const std::string& listId);
// "%Y年%m月%d日  %H:%M:%S" in local time; empty when the time cannot be converted.
std::string backupTimeText(time_t when);
bool backupDatabase(SQLTools& session, const std::string& slotName);
// Restores into a new file; replaces qz.fdb and re-attaches only after success.
bool restoreDatabase(SQLTools& session, const std::string& slotName);
// As above; when the restore is refused for a reason the user can act on (on a server:
// other programs attached), `refusal` says it (GBK).
bool restoreDatabase(SQLTools& session, const std::string& slotName, std::string& refusal);
// Removes what an interrupted backup or restore of an earlier run left in db/: the slots'
// ".part" files and the restore's temporary databases. Call with the database attached
// (so that the live file is there and no other program works in the folder).
void removeBackupLeftovers(const std::string& folder);
