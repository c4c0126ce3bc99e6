#pragma once
// An attachment to one database file.
#include <ibase.h>

#include <string>

#include "db/fbal_handle.h"

namespace FBAL {

class IDatabase {
  public:
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual void AddRef() = 0;
    virtual void Release() = 0;

    virtual bool Connected() const = 0;
    virtual int Dialect() const = 0;
    virtual int OdsVersion() const = 0;
    virtual const std::string& DatabaseName() const = 0;
    virtual isc_db_handle* Handle() = 0;

  protected:
    virtual ~IDatabase() = default;
};
using Database = Ref<IDatabase>;

// Not yet connected. An empty server name means a local file; role and charset are
// put into the parameter block only when not empty. `params` is kept for reference.
Database DatabaseFactory(const std::string& server, const std::string& file,
                         const std::string& user, const std::string& password,
                         const std::string& role = "", const std::string& charset = "",
                         const std::string& params = "");

// Creates a new database file (dialect 3, default character set NONE, forced writes on)
// and detaches it again. Throws SQLException when the engine refuses.
void CreateDatabaseFile(const std::string& file, const std::string& user,
                        const std::string& password, int pageSize);

// Attaches `file` (a path or "HOST[/PORT]:PATH") alone and deletes the database. Throws
// SQLException when the engine refuses (another attachment, no such database).
void DropDatabase(const std::string& file, const std::string& user, const std::string& password);

// Switches the file's forced writes (a write reaches the disk before a commit returns).
void SetForcedWrites(const std::string& file, const std::string& user, const std::string& password,
                     bool forced);

}  // namespace FBAL
