#pragma once
// The service manager of the engine: backup and restore.
#include <string>
#include <vector>

#include "db/fbal_handle.h"

namespace FBAL {

enum BRF {
    brVerbose = 0x1,
    brIgnoreChecksums = 0x100,
    brIgnoreLimbo = 0x200,
    brMetadataOnly = 0x400,
    brNoGarbageCollect = 0x800,
    brNonTransportable = 0x1000,
    brConvertExtTables = 0x2000,
    brReplace = 0x10000,
    brDeactivateIdx = 0x20000,
    brNoShadow = 0x40000,
    brNoValidity = 0x80000,
    brPerTableCommit = 0x100000,
    brUseAllSpace = 0x200000
};

class IService {
  public:
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual void Backup(const std::string& database, const std::string& backupFile,
                        int flags = 0) = 0;
    virtual void Restore(const std::string& backupFile, const std::string& database,
                         int pageSize = 0, int flags = 0) = 0;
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
