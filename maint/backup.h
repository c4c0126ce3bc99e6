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
