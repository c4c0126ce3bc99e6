#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "db/detached_process.h"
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

bool isHtmlFile(const std::string& path) {
    auto dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    std::string extension = path.substr(dot + 1);
    for (auto& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == "htm" || extension == "html";
}

}  // namespace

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
