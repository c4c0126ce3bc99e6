#pragma once
// The engine's own time for a piece of work, through the access layer directly.
#include <string>

#include "db/fbal.h"
#include "db/text_types.h"

class EngineClock {
  public:
    explicit EngineClock(const std::string& databaseFile);
    ~EngineClock();
    // Prepare, execute, fetch every row and read every value of each query, one transaction.
    void runQueries(const TextList& queries);
    // One prepared INSERT with parameters, every row, one transaction.
    void insertRows(const std::string& insertWithParameters, const ResultTable& rows);

  private:
    FBAL::Database db_;
};
