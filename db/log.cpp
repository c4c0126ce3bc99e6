#include "db/log.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include "db/gbk.h"

namespace {

const char kApplicationName[] = "qz";

// Process-wide: the file of this run is emptied once, at the first entry written to it.
// The path is remembered rather than a flag, so a changed log folder starts a new file.
std::string preparedPath;

std::string logFolder() {
    if (const char* dir = std::getenv("QZ_LOG_DIR"); dir && *dir) return dir;
    std::string base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : ".") + "/.local/state";
    }
    return base + "/qz/" + kApplicationName;
}

// Messages that the desktop program would show in a box go to standard error.
void tellUser(const std::string& gbkText) {
    std::cerr << gbkToUtf8(gbkText) << std::endl;
}

bool prepareFile() {
    const std::string path = Log::filePath();
    if (preparedPath == path) return true;
    const std::string folder = logFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error)) {
        tellUser("错误信息文件的目录:" + utf8ToGbk(folder) + "不能被创建!");
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        tellUser("错误信息文件:" + utf8ToGbk(path) + "没有成功创建!");
        return false;
    }
    preparedPath = path;
    return true;
}

// Opened and closed per entry, so an entry survives a crash right after it.
void append(const std::string& gbkEntry) {
    if (!prepareFile()) return;
    std::ofstream file(Log::filePath(), std::ios::binary | std::ios::app);
    if (!file) {
        tellUser(gbkEntry);
        return;
    }
    file << gbkToUtf8(gbkEntry) << '\n';
}

}  // namespace

std::string Log::filePath() {
    return logFolder() + "/" + gbkToUtf8("系统调试信息.txt");
}

void Log::write(const std::string& title, const std::string& content) {
    ++count_;
    std::string entry = "第 " + std::to_string(count_) + " 步：\n";
    entry += "信息： " + title + "\n";
    entry += "输出内容： " + content + "\n\n";
    append(entry);
}
