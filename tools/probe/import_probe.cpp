// Imports one workbook through the ledger bean into the program folder's database and
// reports the time, the program's resident memory after the import and the answer's size.
// Peak memory is measured from outside (tools/hostile_figures.py runs this under time -v).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "db/gbk.h"
#include "db/sql_tools.h"
#include "ledger/qzfk.h"

namespace {

std::string residentMemory() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return line.substr(line.find_first_not_of(" \t", 6));
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: qz-import-probe FOLDER WORKBOOK\n";
        return 2;
    }
    const std::string folder = argv[1];
    SQLTools session(folder);
    session.executeSql("insert into B_LB9 values ('甲公司')");
    session.executeSql("insert into B_LB8 values ('项目甲')");
    QzFk bean(session, folder);
    const auto start = std::chrono::steady_clock::now();
    const std::string answer = bean.insertPL({{"EFile_Path", utf8ToGbk(argv[2])}, {"LB8", "应付"}});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "seconds " << seconds << "\n"
              << "answer_bytes " << answer.size() << "\n"
              << "lines " << session.queryValue("select count(*) from B_CYFKB") << "\n"
              << "rss_after_import " << residentMemory() << "\n"
              << "answer_head "
              << gbkToUtf8(answer.substr(
                     answer.find("<tr>") == std::string::npos ? 0 : answer.find("<tr>"), 300))
              << "\n";
    return 0;
}
