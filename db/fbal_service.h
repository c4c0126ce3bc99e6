#pragma once
// The service manager of the engine: backup, restore, shutdown and online.
#include <string>
#include <vector>

#include "db/fbal_handle.h"

namespace FBAL {

enum BRF {
    brVerbose = 0x1,           // collect the tool's output lines
    brNoGarbageCollect = 0x2,  // backup: leave old record versions alone
    brReplace = 0x4            // restore: replace an existing file
};

class IService {
  public:
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual void Backup(const std::string& database, const std::string& backupFile,
                        int flags = 0) = 0;
    virtual void Restore(const std::string& backupFile, const std::string& database,
                         int pageSize = 0, int flags = 0) = 0;
    // Shuts `database` down fully (no attachment at all) once it has none: fails at once
    // when another attachment exists. Wait() tells whether it was done.
    virtual void ShutdownWhenUnused(const std::string& database) = 0;
    // Brings a shut-down `database` back to normal use.
    virtual void BringOnline(const std::string& database) = 0;
    // Polls until the task has ended. False when the engine reported an error for it
    // (a failed query, or an error line in its output); the output stays in Output().
    virtual bool Wait() = 0;
    virtual void AddRef() = 0;
    virtual void Release() = 0;

    virtual bool Connected() const = 0;
    // Output lines of the last task, in order.
    virtual const std::vector<std::string>& Output() const = 0;

  protected:
    virtual ~IService() = default;
};
using Service = Ref<IService>;

// An empty server name reaches the local (embedded) service manager.
Service ServiceFactory(const std::string& server, const std::string& user,
                       const std::string& password);

}  // namespace FBAL
