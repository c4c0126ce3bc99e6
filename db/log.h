#pragma once
// Numbered diagnostic entries in a text file recreated at the first entry of a run.
#include <string>

class Log {
  public:
    virtual ~Log() = default;
    // title and content are GBK; the file is UTF-8.
    void write(const std::string& title, const std::string& content);
    // The file of this run: $QZ_LOG_DIR, else $XDG_STATE_HOME (~/.local/state)/qz/<app>.
    static std::string filePath();

  private:
    int count_ = 0;
};
