#pragma once
// The one database session: attaches the ledger of the program folder (qz.fdb, or the
// database qz.conf names) and speaks text.
#include <functional>
#include <memory>
#include <string>

#include "db/database_location.h"
#include "db/text_types.h"

class Log;

// Who makes the changes of a session: the user logged in and the host name of the
// workstation; each change's record names them.
struct ChangeAuthor {
    std::string user;
    std::string workstation;
    bool recorded = true;  // off only where a benchmark times a change without its record
};

// The steps of one write transaction whose later statements depend on what earlier ones
// did (the rows a statement changed, a value read on the way).
class WriteSteps {
  public:
    // Runs `sql`; answers the number of rows it inserted, updated or deleted.
    virtual long long execute(const std::string& sql) = 0;
    // The first column of the first row of `sql`, rendered as queryValue renders it.
    virtual std::string value(const std::string& sql) = 0;
    // `preparedSql` once per row of parameters (an empty text is NULL).
    virtual void executeRows(const std::string& preparedSql, const ResultTable& rows) = 0;
    // As execute and value, for a statement that routes run often: its "?" parameters are
    // set to `parameters` in order (an empty text is NULL) and it is prepared once per
    // attachment.
    virtual long long execute(const std::string& sql, const TextList& parameters) = 0;
    virtual std::string value(const std::string& sql, const TextList& parameters) = 0;
    // The first row of `sql`, rendered as queryTable renders it; empty without a row.
    virtual TextList row(const std::string& sql) = 0;
    // The same for a kept statement with "?" parameters (as value with parameters).
    virtual TextList row(const std::string& sql, const TextList& parameters) = 0;
    // Who makes the changes of this transaction.
    virtual const ChangeAuthor& author() const = 0;
    // Runs `sql`, an update of rows that other writers update too (a guard). While another
    // writer holds them it waits; once that writer has ended it runs `sql` again, until the
    // session's lock timeout has passed: then the transaction ends as busy.
    virtual long long executeWhenFree(const std::string& sql) = 0;
    // The same for a kept statement with "?" parameters (as execute with parameters).
    virtual long long executeWhenFree(const std::string& sql, const TextList& parameters) = 0;

  protected:
    ~WriteSteps() = default;
};

// How a write transaction ended: committed; refused by its work (rolled back); busy,
// because another writer held what it needed beyond the lock timeout (rolled back, worth
// trying again later); or failed (rolled back and logged).
enum class WriteOutcome { committed, refused, busy, failed };

class SQLTools {
  public:
    // Attaches the folder's configured database (configuredLocation: folder + "/qz.fdb" as
    // SYSDBA unless qz.conf or the environment names another). The folder defaults to the
    // current directory. Throws FBAL::Exception when the client library cannot be loaded or
    // the database not attached, std::runtime_error when qz.conf is not understood.
    SQLTools();
    explicit SQLTools(const std::string& programFolder);
    // Attaches `location`, whatever the folder's settings say.
    SQLTools(const std::string& programFolder, const DatabaseLocation& location);
    virtual ~SQLTools();
    SQLTools(const SQLTools&) = delete;
    SQLTools& operator=(const SQLTools&) = delete;

    // The program folder (a file-system path, UTF-8), without a trailing separator.
    const std::string& programFolder() const;
    // The attached database; its path is programFolder() + "/qz.fdb" by default.
    const DatabaseLocation& location() const;
    // location().path: a local path, or the path on the server's side.
    std::string databasePath() const;

    std::string queryValue(const std::string& sql);
    ResultTable queryTable(const std::string& sql, const std::string& header = "");
    // As queryTable under the column names, for a query that runs often: `sql` has "?"
    // parameters set to the texts `parameters` in order, and is prepared once.
    ResultTable queryPrepared(const std::string& sql, const TextList& parameters);
    // The same for a table the program never changes while attached (the data dictionary):
    // read once per attachment and kept; a failed query is not kept.
    ResultTable queryUnchanging(const std::string& sql, const TextList& parameters);
    // Runs `sql` and hands each row, rendered as queryTable renders it, to `row` without
    // keeping the rows; false when the query failed (the rows handed so far stay handed).
    bool forEachRow(const std::string& sql, const std::function<void(const TextList&)>& row);
    TextList queryDistinct(const std::string& sql);
    std::string selectList(const std::string& name, const std::string& attributes,
                           const std::string& sql);
    std::string queryRowText(const std::string& sql, const std::string& rawColumns);
    bool executeSql(const std::string& sql);
    bool executeBatch(TextList statements);
    // `statements`, then `preparedSql` once per row of parameters (an empty text is NULL),
    // all in one transaction; false (and logged) when anything fails, and when there is
    // nothing to run.
    bool executeBatch(TextList statements, const std::string& preparedSql,
                      const ResultTable& parameterRows);
    // Runs `work` in one write transaction, committed only when it answers true; false and
    // rolled back when it answers false or a step fails (the failure is logged).
    bool inTransaction(const std::function<bool(WriteSteps&)>& work);
    // The same, telling why a transaction that was not committed ended.
    WriteOutcome write(const std::function<bool(WriteSteps&)>& work);
    // How long a write waits at most for rows another writer holds (seconds, above 0).
    void setLockTimeout(int seconds);
    // Runs `sql` with one "?" parameter set to `text` as a BLOB, in its own transaction.
    bool executeWithBlob(const std::string& sql, const std::string& text);

    // Ends the attachment (restore replaces the file) and attaches the file anew.
    void detach();
    void attach();
    bool attached() const;

    Log& log();

    // The user named in the records of the changes made through this session from now on.
    void setChangeUser(const std::string& user);
    const ChangeAuthor& changeAuthor() const;
    // Changes go unrecorded while off: for the benchmark's comparison only.
    void setChangesRecorded(bool recorded);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Pieces of `text` ending at each separator; the last piece keeps a trailing separator.
TextList splitText(const std::string& text, char separator);
