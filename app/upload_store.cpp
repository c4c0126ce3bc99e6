/*
 * Keeps uploaded files in a private temporary folder for each running program, and clears the
 * folders left by programs that have ended. The first newFile makes the folder, which holds a lock
 * file that the owning process keeps locked with flock until the store is destroyed. Each upload
 * gets a numbered subfolder holding a sanitised copy of its file name. removeLeftovers deletes a
 * folder only when its lock can be taken, so a folder whose lock is still held is left in place.
 */
#include "app/upload_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "db/gbk.h"

namespace {

const char* const kFolderPrefix = "qz-upload-";
const char* const kLockName = ".owner";

// Length of the UTF-8 sequence at `at`; 0 when the bytes there are no valid sequence.
std::size_t utf8Length(const std::string& text, std::size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    // Every ASCII byte, control bytes included, is one character long; uploadFileName replaces the
    // control bytes itself.
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 start only overlong two-byte forms, and leads from 0xF5 up lie beyond
    // U+10FFFF, so these leads are rejected.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
    // Read only after the bounds check, so text[at + 1] exists for every length from 2 to 4. For
    // example, ED A0 80 would encode a surrogate and gives 0.
    const unsigned char second = static_cast<unsigned char>(text[at + 1]);
    if (lead == 0xE0 && second < 0xA0) return 0;   // overlong
    if (lead == 0xED && second >= 0xA0) return 0;  // surrogate
    if (lead == 0xF0 && second < 0x90) return 0;   // overlong
    if (lead == 0xF4 && second >= 0x90) return 0;  // beyond U+10FFFF
    return length;
}

// Whether the folder's lock is free: its program has ended.
bool abandoned(const std::string& folder) {
    const int fd = ::open((folder + "/" + kLockName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;  // not a folder this program made
    // A non-blocking exclusive lock succeeds only when no other open file description holds the
    // lock, and closing fd releases it again at once.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

}  // namespace

std::string uploadFileName(const std::string& name) {
    const std::size_t slash = name.find_last_of("/\\");
    // Only the last path component is kept, with both separators counted, so "C:\docs\a.xls"
    // becomes "a.xls".
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    std::string safe;
    for (std::size_t at = 0; at < last.size();) {
        const std::size_t length = utf8Length(last, at);
        // Each invalid byte becomes one '_', and scanning goes on at the next byte.
        if (length == 0) {
            safe += '_';
            ++at;
            continue;
        }
        const std::string character = last.substr(at, length);
        at += length;
        // Control bytes become '_', and so does every character that does not come back unchanged
        // from a round trip through GBK, so the name holds only characters GBK can encode.
        if (length == 1 && static_cast<unsigned char>(character[0]) < 0x20)
            safe += '_';
        else if (length > 1 && gbkToUtf8(utf8ToGbk(character)) != character)
            safe += '_';
        else
            safe += character;
    }
    // An empty name, "." or ".." would name the folder itself or its parent, so a fixed name is
    // used.
    if (safe.empty() || safe == "." || safe == "..") safe = "upload";
    return safe;
}

UploadStore::UploadStore(std::string tempRoot) : tempRoot_(std::move(tempRoot)) {}

UploadStore::~UploadStore() {
    if (folder_.empty()) return;
    std::error_code ignored;
    // The whole folder is removed while the lock is still held, so no other process finds it
    // abandoned halfway through the removal.
    std::filesystem::remove_all(folder_, ignored);
    if (lockFile_ >= 0) ::close(lockFile_);
}

std::string UploadStore::defaultTempRoot() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

bool UploadStore::makeFolder() {
    std::string pattern = tempRoot_ + "/" + kFolderPrefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return false;  // mode 0700: private to this user
    // Locked before it takes its name, so that no one finds the name with the lock free.
    const std::string lockPath = pattern + "/" + kLockName;
    const int fd = ::open((lockPath + ".new").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // On any failure the half-made folder is removed and folder_ stays empty, so the next newFile
    // tries again from the start.
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::rename((lockPath + ".new").c_str(), lockPath.c_str()) != 0) {
        if (fd >= 0) ::close(fd);
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
        return false;
    }
    folder_ = pattern;
    // The descriptor stays open for the store's whole life, because closing it would release the
    // lock.
    lockFile_ = fd;
    return true;
}

std::string UploadStore::newFile(const std::string& fileName) {
    if (folder_.empty() && !makeFolder()) return "";
    // One folder per upload keeps the chosen file's own name.
    const std::string folder = folder_ + "/" + std::to_string(++count_);
    // An empty path tells the caller that no file can be made, as it also does when makeFolder
    // fails.
    if (::mkdir(folder.c_str(), 0700) != 0) return "";
    return folder + "/" + uploadFileName(fileName);
}

void UploadStore::removeLeftovers(const std::string& tempRoot) {
    DIR* dir = ::opendir(tempRoot.c_str());
    if (dir == nullptr) return;
    const std::string prefix = kFolderPrefix;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string folder = tempRoot + "/" + name;
        // lstat does not follow a symbolic link, so a link that bears the prefix is skipped, and
        // so is any folder owned by another user.
        struct stat info {};
        if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::getuid())
            continue;
        // A folder without a lock file is kept too, because abandoned answers false for it.
        if (!abandoned(folder)) continue;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    ::closedir(dir);
}
