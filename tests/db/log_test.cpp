/*
 * Checks the log module. `Log::filePath` puts a fixed GBK-named file inside the folder that
 * QZ_LOG_DIR names. Text left in that file by an earlier run is gone after this run's first entry.
 * Each write then appends a numbered block that holds its title and its content.
 */
#include "db/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "db/gbk.h"

namespace {

// Reads the file as raw bytes, so the UTF-8 encoding and line feeds are compared exactly as
// written.
std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

TEST(Log, FirstEntryEmptiesTheFileAndEntriesAreNumbered) {
    char pattern[] = "/tmp/qz-log-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = std::string(pattern) + "/nested";
    setenv("QZ_LOG_DIR", folder.c_str(), 1);
    std::filesystem::create_directories(folder);
    // Leaves text in the file beforehand, so the expected contents below prove that the first
    // write of a run empties the file.
    std::ofstream(Log::filePath()) << "left by an earlier run\n";
    EXPECT_EQ(Log::filePath(), folder + "/" + gbkToUtf8("系统调试信息.txt"));

    // Numbering starts at 1 for this run. A multi-line content is written as it stands, and two
    // empty lines follow each entry.
    Log log;
    log.write("标题", "第一行\n第二行");
    log.write("T", "C");
    // Texts are GBK inside the program; the file is UTF-8.
    EXPECT_EQ(fileText(Log::filePath()),
              gbkToUtf8("第 1 步：\n信息： 标题\n输出内容： 第一行\n第二行\n\n\n"
                        "第 2 步：\n信息： T\n输出内容： C\n\n\n"));
    // Clears the variable so that later tests in the same process do not log into the removed
    // folder.
    unsetenv("QZ_LOG_DIR");
    std::filesystem::remove_all(pattern);
}
