#pragma once
// The one database session: attaches qz.fdb of the program folder and speaks text.
#include <memory>
#include <string>

#include "db/text_types.h"

class Log;

class SQLTools {
  public:
    // Attaches folder + "/qz.fdb" as SYSDBA. The folder defaults to the current directory.
    // Throws FBAL::Exception when the client library cannot be loaded or the file not attached.
    SQLTools();
    explicit SQLTools(const std::string& programFolder);
    virtual ~SQLTools();
    SQLTools(const SQLTools&) = delete;
    SQLTools& operator=(const SQLTools&) = delete;

    // The program folder (a file-system path, UTF-8), without a trailing separator.
    const std::string& programFolder() const;
    // programFolder() + "/qz.fdb".
    std::string databasePath() const;

    std::string queryValue(const std::string& sql);
    ResultTable queryTable(const std::string& sql, const std::string& header = "");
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
    // Runs `sql` with one "?" parameter set to `text` as a BLOB, in its own transaction.
    bool executeWithBlob(const std::string& sql, const std::string& text);

    // Ends the attachment (restore replaces the file) and attaches the file anew.
    void detach();
    void attach();
    bool attached() const;

    Log& log();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Pieces of `text` ending at each separator; the last piece keeps a trailing separator.
TextList splitText(const std::string& text, char separator);
