// Ten backup slots under db/ of the program folder, written and read back by the
// engine's service manager. A restore goes into a new file first; the live database
// is replaced only after the restore succeeded.
#include "maint/backup.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "db/credentials.h"
#include "db/fbal.h"
#include "db/gbk.h"
#include "db/log.h"
#include "db/sql_tools.h"
#include "maint/restored_database_check.h"

namespace {

namespace fs = std::filesystem;

const char* const kNumerals[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
// Where a restore is written before it replaces qz.fdb, and where the replaced file
// waits until the new one is attached.
const char* const kRestoreFile = "qz_restore.tmp.fdb";
const char* const kReplacedFile = "qz_replaced.tmp.fdb";

std::string slotName(int slot) {
    return "qz_bak" + std::to_string(slot) + ".fdb";
}

std::string backupFolder(const SQLTools& session) {
    return fs::absolute(session.programFolder()).string() + "/db";
}

// "%Y年%m月%d日  %H:%M:%S" in local time; empty when the time cannot be converted.
std::string slotTime(time_t when) {
    struct tm local;
    if (!localtime_r(&when, &local)) return std::string();
    char text[64];
    std::snprintf(text, sizeof text, "%04d年%02d月%02d日  %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

void logFailure(SQLTools& session, const std::string& title, const FBAL::Service& service) {
    std::string text;
    if (service)
        for (const std::string& line : service->Output()) text += line + "\n";
    session.log().write(title, text);
}

void removeQuietly(const std::string& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// Runs one service task; false when it could not start or reported an error. `output`
// receives the task's output lines.
template <class Task>
bool runService(SQLTools& session, const std::string& title, Task task,
                std::vector<std::string>& output) {
    FBAL::Service service;
    try {
        service = FBAL::ServiceFactory("", kDatabaseUser, kDatabasePassword);
        service->Connect();
        task(*service);
        const bool finished = service->Wait();
        output = service->Output();
        service->Disconnect();
        if (!finished) logFailure(session, title, service);
        return finished;
    } catch (const FBAL::Exception& error) {
        session.log().write(title, error.FullText());
        try {
            if (service && service->Connected()) service->Disconnect();
        } catch (const FBAL::Exception&) {
            // The failure that matters is logged above; this one only ends the attachment.
        }
        return false;
    }
}

// The backup tool ends its verbose output with the number of bytes it wrote; a backup is
// complete when that line is there and the file holds exactly that many bytes.
bool backupIsComplete(const std::vector<std::string>& output, const std::string& file) {
    static const std::string kTail = " bytes written";
    for (auto line = output.rbegin(); line != output.rend(); ++line) {
        std::string text = *line;
        while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
        if (text.size() <= kTail.size() ||
            text.compare(text.size() - kTail.size(), kTail.size(), kTail) != 0)
            continue;
        const std::string head = text.substr(0, text.size() - kTail.size());
        const size_t digits = head.find_last_not_of("0123456789");
        const std::string number = head.substr(digits == std::string::npos ? 0 : digits + 1);
        std::error_code error;
        const std::uintmax_t size = fs::file_size(file, error);
        return !number.empty() && !error && size > 0 && std::to_string(size) == number;
    }
    return false;
}

}  // namespace

bool isBackupSlotName(const std::string& name) {
    for (int slot = 1; slot <= 10; ++slot)
        if (name == slotName(slot)) return true;
    return false;
}

std::string backupSlotList(const std::string& folder, const std::string& divId,
                           const std::string& listId) {
    std::string options;
    for (int slot = 1; slot <= 10; ++slot) {
        const std::string name = slotName(slot);
        const std::string path = folder + "/db/" + name;
        std::string label = std::string("备份") + kNumerals[slot - 1];
        struct stat info;
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            label += " (备份时间：" + slotTime(info.st_mtime) + ")";
        else
            label += " (未使用)";
        options += "<option value='" + name + "'>" + label + "</option>";
    }
    return "<div id=" + divId + "><select size=10 id=" + listId + ">" + options + "</select></div>";
}

bool backupDatabase(SQLTools& session, const std::string& slotName) {
    if (!isBackupSlotName(slotName)) return false;
    const std::string folder = backupFolder(session);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return false;
    // Written beside the slot first, so that a failed run leaves the slot's older backup.
    const std::string target = folder + "/" + slotName;
    const std::string partial = target + ".part";
    removeQuietly(partial);
    std::vector<std::string> output;
    bool done = runService(
        session, "备份数据库失败",
        [&](FBAL::IService& service) {
            service.Backup(fs::absolute(session.databasePath()).string(), partial,
                           FBAL::brVerbose | FBAL::brNoGarbageCollect);
        },
        output);
    if (done && !backupIsComplete(output, partial)) {
        session.log().write("备份数据库失败",
                            "the backup file is not as long as the tool wrote it");
        done = false;
    }
    if (done) fs::rename(partial, target, error);
    removeQuietly(partial);
    return done && !error;
}

bool restoreDatabase(SQLTools& session, const std::string& slotName) {
    if (!isBackupSlotName(slotName)) return false;
    const std::string folder = backupFolder(session);
    const std::string source = folder + "/" + slotName;
    std::error_code error;
    if (!fs::is_regular_file(source, error) || fs::file_size(source, error) == 0) return false;

    const std::string restored = folder + "/" + kRestoreFile;
    removeQuietly(restored);
    std::vector<std::string> output;
    bool done = runService(
        session, "恢复数据库失败",
        [&](FBAL::IService& service) { service.Restore(source, restored, 0, FBAL::brReplace); },
        output);
    // A backup cut short restores "successfully" up to where it ends; only a file that is
    // online and reads whole may replace the live one.
    std::string reason;
    if (done && !restoredDatabaseIsSound(restored, reason)) {
        session.log().write("恢复数据库失败", reason);
        done = false;
    }
    if (!done) {
        removeQuietly(restored);
        return false;
    }

    // Swap the files while detached: the live file is moved aside, the restored one takes
    // its name; if the new file cannot be attached the old one is put back.
    const std::string live = fs::absolute(session.databasePath()).string();
    const std::string replaced = folder + "/" + kReplacedFile;
    removeQuietly(replaced);
    session.detach();
    bool swapped = false;
    fs::rename(live, replaced, error);
    if (!error) {
        fs::rename(restored, live, error);
        if (error)
            fs::rename(replaced, live, error);
        else
            swapped = true;
    }
    try {
        session.attach();
    } catch (const FBAL::Exception& failure) {
        session.log().write("恢复数据库失败", failure.FullText());
        if (swapped) {
            removeQuietly(live);
            fs::rename(replaced, live, error);
            swapped = false;
        }
        try {
            session.attach();
        } catch (const FBAL::Exception& again) {
            session.log().write("恢复数据库失败", again.FullText());
        }
    }
    removeQuietly(restored);
    if (swapped) removeQuietly(replaced);
    return swapped && session.attached();
}

void removeBackupLeftovers(const std::string& folder) {
    const std::string db = folder + "/db/";
    std::error_code error;
    if (!fs::is_regular_file(folder + "/qz.fdb", error)) return;
    for (int slot = 1; slot <= 10; ++slot) removeQuietly(db + slotName(slot) + ".part");
    removeQuietly(db + kRestoreFile);
    removeQuietly(db + kReplacedFile);
}
