#pragma once
// The engine's own time for a piece of work, through the access layer directly.
#include <string>

#include "db/fbal.h"
#include "db/text_types.h"

class EngineClock {
  public:
    explicit EngineClock(const std::string& databaseFile);
    ~EngineClock();
    // Prepare, execute, fetch every row and read every value of each query, in one
    // read-only transaction.
    void runQueries(const TextList& queries);
    // One statement that writes (a grouped insert, a delete), in a transaction of its own.
    void execute(const std::string& sql);
    // One prepared INSERT with parameters, every row, one transaction.
    void insertRows(const std::string& insertWithParameters, const ResultTable& rows);

    // A query prepared once in a read-only transaction; each run executes it with its
    // parameters, reads every value of every row and commits (retaining the context).
    class PreparedQuery {
      public:
        PreparedQuery(EngineClock& clock, const std::string& sql);
        ~PreparedQuery();
        // The number of rows read.
        long run(const TextList& parameters);

      private:
        FBAL::Transaction tr_;
        FBAL::Statement st_;
    };

  private:
    FBAL::Database db_;
};
