#pragma once
// A program folder in a new temporary directory holding a freshly delivered qz.fdb.
#include <memory>
#include <string>

class SQLTools;

class TempProgramFolder {
  public:
    TempProgramFolder();   // creates the folder and the delivered database in it
    ~TempProgramFolder();  // removes the folder with everything in it
    TempProgramFolder(const TempProgramFolder&) = delete;
    TempProgramFolder& operator=(const TempProgramFolder&) = delete;

    const std::string& path() const { return path_; }
    // A session attached to path()/qz.fdb.
    std::unique_ptr<SQLTools> openSession() const;

  private:
    std::string path_;
};
