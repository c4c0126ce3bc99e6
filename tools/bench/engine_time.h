#pragma once
// The engine's own time for a piece of work, through the access layer directly.
#include <string>
#include <vector>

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

    // Writing statements prepared once; each run executes them in turn, each with its row
    // of parameters (an empty text is NULL), in one write transaction, and commits.
    class PreparedWrites {
      public:
        PreparedWrites(EngineClock& clock, const TextList& statements);
        void run(const ResultTable& parameterRows);

      private:
        FBAL::Database db_;
        std::vector<FBAL::Statement> statements_;
    };

  private:
    FBAL::Database db_;
};
