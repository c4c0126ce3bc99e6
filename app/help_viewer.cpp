/*
 * Looks for help.chm in the program folder, falling back to help/index.htm, and hands the first
 * found to xdg-open, detached.
 */
#include "app/help_viewer.h"

#include <sys/stat.h>

#include "db/detached_process.h"

bool openHelp(const std::string& programFolder) {
    struct stat st {};
    std::string file = programFolder + "/help.chm";
    if (::stat(file.c_str(), &st) != 0) {
        file = programFolder + "/help/index.htm";
        if (::stat(file.c_str(), &st) != 0) return false;
    }
    return startDetached({"xdg-open", file});
}
