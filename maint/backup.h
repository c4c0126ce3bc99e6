#pragma once
// Ten backup slots db/qz_bak1.fdb .. qz_bak10.fdb through the embedded service manager.
#include <string>

class SQLTools;

// True for exactly "qz_bak1.fdb" .. "qz_bak10.fdb".
bool isBackupSlotName(const std::string& name);
// Inner HTML for "bfDiv" and "reDiv".
std::string backupSlotList(const std::string& folder, const std::string& divId,
                           const std::string& listId);
bool backupDatabase(SQLTools& session, const std::string& slotName);
// Restores into a new file; replaces qz.fdb and re-attaches only after success.
bool restoreDatabase(SQLTools& session, const std::string& slotName);
// Removes what an interrupted backup or restore of an earlier run left in db/: the slots'
// ".part" files and the restore's temporary databases. Call with the database attached
// (so that the live file is there and no other program works in the folder).
void removeBackupLeftovers(const std::string& folder);
