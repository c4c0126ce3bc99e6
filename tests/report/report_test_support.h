#pragma once
// Shared pieces of the report tests: ledger lines, a recording spreadsheet opener, files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "db/sql_quote.h"
#include "db/sql_tools.h"
#include "db/text_types.h"

namespace report_test {

// Inserts one ledger line; numeric fields (HTJE ... FKZL) are pasted bare when set.
inline void insertLine(SQLTools& session, const FieldMap& fields) {
    static int counter = 0;
    std::string columns = "DM";
    std::string values = sqlQuote("DM-t" + std::to_string(++counter));
    for (const auto& [name, value] : fields) {
        columns += "," + name;
        bool numeric = name == "HTJE" || name == "JSJE" || name == "SNYE" || name == "XZYFK" ||
                       name == "XZFK" || name == "QMYE" || name == "SFJE" || name == "FKZL";
        values += "," + (numeric && !value.empty() ? sqlNumber(value) : sqlQuote(value));
    }
    ASSERT_TRUE(session.executeSql("insert into B_CYFKB (" + columns + ") values (" + values + ")"))
        << columns << " / " << values;
}

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The repository's folder of files delivered beside the program.
inline std::string deliveredFolder() {
    return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "program")
        .string();
}

// Number of non-overlapping occurrences of `piece` in `text`.
inline size_t countOf(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + piece.size()))
        ++n;
    return n;
}

// $QZ_SPREADSHEET (or another opener's variable) set to a script that appends each
// argument it gets, one per line, to a record file; the previous value is restored at the end.
class RecordingOpener {
  public:
    explicit RecordingOpener(const std::string& folder, const std::string& extraArguments = "",
                             const std::string& variable = "QZ_SPREADSHEET")
        : script_(folder + "/record-open.sh"),
          record_(folder + "/opened.txt"),
          variable_(variable) {
        // A record left by an earlier opening would be taken for this one's.
        std::filesystem::remove(record_);
        std::filesystem::remove(record_ + ".part");
        writeBytes(script_, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" + record_ +
                                ".part\"; done\n/bin/mv \"" + record_ + ".part\" \"" + record_ +
                                "\"\n");
        chmod(script_.c_str(), 0755);
        const char* old = std::getenv(variable_.c_str());
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        setenv(variable_.c_str(), (script_ + extraArguments).c_str(), 1);
    }
    ~RecordingOpener() {
        if (hadOld_)
            setenv(variable_.c_str(), old_.c_str(), 1);
        else
            unsetenv(variable_.c_str());
    }
    // The arguments of the first opening, waiting for the detached script to finish.
    std::string arguments() const {
        for (int i = 0; i < 1000 && !std::filesystem::exists(record_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return readBytes(record_);
    }
    bool opened() const { return std::filesystem::exists(record_); }
    const std::string& script() const { return script_; }

  private:
    std::string script_;
    std::string record_;
    std::string variable_;
    std::string old_;
    bool hadOld_ = false;
};

}  // namespace report_test
