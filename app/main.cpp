// qz: the ledger program. `qz [--folder DIR]` shows the window; `qz --serve [--port N]
// [--folder DIR]` only serves the pages to a browser. The program folder is the current
// directory (after --folder); the database session is attached before any page is served:
// qz.fdb of the folder, or the database on a server that qz.conf or QZ_DATABASE names.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/page_server.h"
#include "app/server_attach_failure.h"
#include "db/database_location.h"
#include "db/fbal_exception.h"
#include "db/gbk.h"
#include "db/sql_tools.h"
#include "maint/backup.h"

namespace {

struct Options {
    bool serve = false;
    int port = 0;
    std::string folder;
};

const char* const kUsage =
    "usage: qz [--folder DIR]                  show the program's window\n"
    "       qz --serve [--port N] [--folder DIR]  serve the pages to a browser; the first\n"
    "                                          line printed is the URL to open\n";

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--serve") {
            options.serve = true;
        } else if (a == "--port" && i + 1 < argc) {
            char* end = nullptr;
            long port = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || port < 0 || port > 65535) return false;
            options.port = static_cast<int>(port);
        } else if (a == "--folder" && i + 1 < argc) {
            options.folder = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

std::string currentDirectory() {
    std::string buffer(4096, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return ".";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.c_str();
}

// Why the database could not be attached, in words for the user.
std::string attachFailure(const std::string& path, const std::exception& e) {
    std::string detail = gbkToUtf8(e.what());
    std::string lowerDetail = detail;
    for (char& c : lowerDetail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string reason;
    if (lowerDetail.find("lock") != std::string::npos ||
        lowerDetail.find("in use") != std::string::npos ||
        lowerDetail.find("being used") != std::string::npos)
        reason = "it is in use by another program (is another qz running on this folder?)";
    else if (lowerDetail.find("not a valid database") != std::string::npos ||
             lowerDetail.find("unsupported on-disk structure") != std::string::npos ||
             lowerDetail.find("file size is less than expected") != std::string::npos ||
             lowerDetail.find("\"read\" operation") != std::string::npos ||
             lowerDetail.find("wrong") != std::string::npos)
        reason = "it is not a Firebird database file";
    else if (lowerDetail.find("client library") != std::string::npos ||
             lowerDetail.find("libfbclient") != std::string::npos)
        reason = "the Firebird client library cannot be loaded";
    else
        reason = "the database engine refused it";
    return "qz: cannot open the database " + path + ": " + reason + ".\n" + detail + "\n";
}

// Says why the program cannot start: on the error output, and in a dialog in window mode.
void reportStartupFailure(const std::string& utf8Text, bool serve) {
    std::cerr << utf8Text;
    const std::string prefix = "qz: ";
    if (!serve)
        showStartupFailure(utf8Text.rfind(prefix, 0) == 0 ? utf8Text.substr(prefix.size())
                                                          : utf8Text);
}

// The session on the folder's database (qz.fdb, or the server qz.conf names); nothing when
// it cannot be attached, after saying why.
std::unique_ptr<SQLTools> openSession(const std::string& folder, bool serve) {
    DatabaseLocation location;
    try {
        location = configuredLocation(folder);
    } catch (const std::exception& e) {
        reportStartupFailure("qz: cannot read the database settings: " + gbkToUtf8(e.what()) + "\n",
                             serve);
        return nullptr;
    }
    struct stat st {};
    if (!location.remote() && ::stat(location.path.c_str(), &st) != 0) {
        reportStartupFailure(
            "qz: cannot open the database " + location.path + ": the file does not exist.\n",
            serve);
        return nullptr;
    }
    try {
        return std::make_unique<SQLTools>(folder, location);
    } catch (const std::exception& e) {
        reportStartupFailure(location.remote()
                                 ? "qz: " + gbkToUtf8(serverAttachFailure(location, e)) + "\n"
                                 : attachFailure(location.path, e),
                             serve);
        return nullptr;
    }
}

// Serve mode ends on closeWindow, SIGINT or SIGTERM: each writes one byte into this pipe.
int endPipe[2] = {-1, -1};

void requestEnd() {
    char byte = 1;
    ssize_t ignored = ::write(endPipe[1], &byte, 1);
    (void)ignored;
}

void onEndSignal(int) {
    requestEnd();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::cerr << kUsage;
        return 2;
    }
    if (!options.folder.empty() && ::chdir(options.folder.c_str()) != 0) {
        std::cerr << "qz: cannot use the folder " << options.folder << ": " << std::strerror(errno)
                  << "\n";
        return 2;
    }
    const std::string folder = currentDirectory();

    if (!options.serve && !initWindowSystem(&argc, &argv)) {
        std::cerr << "qz: no display is available, so the window cannot be shown.\n"
                     "Run `qz --serve` instead and open the URL it prints in a browser.\n";
        return 2;
    }

    // The database session first: no page is served without it.
    std::unique_ptr<SQLTools> session = openSession(folder, options.serve);
    if (!session) return 1;
    // This program now holds the folder: what an earlier run left half-done goes.
    removeBackupLeftovers(folder);

    // Our own handlers replace any that the database engine installed while attaching.
    if (::pipe2(endPipe, O_CLOEXEC) != 0) return 1;
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    action.sa_flags = SA_RESTART;  // the engine's threads are not interrupted
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    PageServer server(*session, folder, [serve = options.serve] {
        if (serve)
            requestEnd();
        else
            requestWindowClose();
    });
    if (!server.start(options.port)) {
        std::cerr << "qz: cannot listen on 127.0.0.1:" << options.port << "\n";
        return 1;
    }
    const std::string url = server.url("index.htm");

    if (options.serve) {
        std::cout << url << std::endl;  // the first line: what a browser opens
        char byte = 0;
        while (::read(endPipe[0], &byte, 1) < 0 && errno == EINTR) {
        }
    } else {
        runMainWindow(url);
    }

    server.stop();
    session.reset();  // detaches the database
    return 0;
}
