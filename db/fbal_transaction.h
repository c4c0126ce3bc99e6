#pragma once
// A transaction over one attached database.
#include <ibase.h>

#include "db/fbal_database.h"

namespace FBAL {

enum TAM { amWrite, amRead };
enum TIL { ilConcurrency, ilReadDirty, ilReadCommitted, ilConsistency };
enum TLR { lrWait, lrNoWait };

class ITransaction {
  public:
    virtual void Start() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual void CommitRetain() = 0;
    virtual void AddRef() = 0;
    virtual void Release() = 0;

    virtual bool Started() const = 0;
    virtual isc_tr_handle* Handle() = 0;

  protected:
    virtual ~ITransaction() = default;
};
using Transaction = Ref<ITransaction>;

// ilReadDirty is read-committed with record versions, ilReadCommitted without them.
// A waiting transaction with `lockTimeoutSeconds` above 0 waits that long at most for a
// row another transaction holds, then fails as a conflict.
Transaction TransactionFactory(const Database& db, TAM access = amWrite,
                               TIL isolation = ilConcurrency, TLR lockResolution = lrWait,
                               int lockTimeoutSeconds = 0);

}  // namespace FBAL
