#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "report/spreadsheet.h"

namespace {

// True when `name` is an executable file in one of the folders of $PATH.
bool onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = end > start ? folders.substr(start, end - start) : std::string(1, '.');
        std::string candidate = folder;
        candidate.append(1, '/').append(name);
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Every descriptor from 3 on closes at exec: the opened program must not keep the
// database file, the page server's socket or any other file of this process.
// Only async-signal-safe calls: this runs between fork and exec.
void closeOnExecFromThree() {
    if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    struct rlimit limit {};
    rlim_t last = 65536;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < last) last = limit.rlim_cur;
    for (rlim_t fd = 3; fd < last; ++fd) {
        int flags = fcntl(static_cast<int>(fd), F_GETFD);
        if (flags >= 0) fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
    }
}

bool isHtmlFile(const std::string& path) {
    auto dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    std::string extension = path.substr(dot + 1);
    for (auto& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == "htm" || extension == "html";
}

}  // namespace

// The intermediate child exits at once and is reaped here; the program itself is adopted
// by init.
bool startDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int report[2];  // the grandchild writes errno here when exec fails
    if (pipe2(report, O_CLOEXEC) != 0) return false;

    pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        close(report[0]);
        setsid();
        pid_t grandchild = fork();
        if (grandchild < 0) {
            int error = errno;
            (void)!write(report[1], &error, sizeof error);
            _exit(1);
        }
        if (grandchild == 0) {
            int devNull = open("/dev/null", O_RDWR);
            if (devNull >= 0) {
                dup2(devNull, STDIN_FILENO);
                dup2(devNull, STDOUT_FILENO);
                if (devNull > STDERR_FILENO) close(devNull);
            }
            closeOnExecFromThree();
            execvp(args[0], args.data());
            int error = errno;
            (void)!write(report[1], &error, sizeof error);
            _exit(127);
        }
        _exit(0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // End of file without data: the program was executed (the pipe closed on exec).
    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

bool openInSpreadsheet(const std::string& path) {
    const char* configured = std::getenv("QZ_SPREADSHEET");
    if (configured && *configured) {
        // The command may carry its own arguments; the path reaches it as "$1", so the
        // shell never parses the path itself.
        return startDetached(
            {"/bin/sh", "-c", std::string(configured) + " \"$1\"", "qz-open", path});
    }
    if (onPath("soffice")) {
        // An HTML document would open in the web editor; the spreadsheet's HTML filter
        // reads it as a worksheet (exports and statements are HTML).
        if (isHtmlFile(path))
            return startDetached({"soffice", "--calc", "--infilter=HTML (StarCalc)", path});
        return startDetached({"soffice", "--calc", path});
    }
    return startDetached({"xdg-open", path});
}

bool openPdfFile(const std::string& path) {
    const char* configured = std::getenv("QZ_PDF_VIEWER");
    if (configured && *configured)
        return startDetached(
            {"/bin/sh", "-c", std::string(configured) + " \"$1\"", "qz-open", path});
    return startDetached({"xdg-open", path});
}
