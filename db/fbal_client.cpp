/*
 * Loads the Firebird client library at first use and resolves every entry point listed by
 * FBAL_ENTRY_POINTS into one ClientLibrary. gds() hands out that single instance, so every client
 * call goes through function pointers found at run time.
 */
#include "db/fbal_client.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "db/fbal_exception.h"

namespace FBAL {
namespace {

std::string executableFolder() {
    char buffer[4096];
    // readlink does not terminate the text, so the returned length is used, and one byte of the
    // buffer stays spare.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    std::string path(buffer, static_cast<size_t>(length));
    return path.substr(0, path.rfind('/'));
}

// Beside the executable first (a private engine), then $FIREBIRD, then the system's.
void* openClientLibrary() {
    // The second slot stays empty, and is skipped, unless FIREBIRD is set and non-empty.
    std::string candidates[4] = {executableFolder() + "/libfbclient.so", "", "libfbclient.so.2",
                                 "libgds.so"};
    if (const char* home = std::getenv("FIREBIRD"); home && *home)
        candidates[1] = std::string(home) + "/lib/libfbclient.so";
    for (const std::string& name : candidates) {
        if (name.empty()) continue;
        // The first candidate that loads wins; RTLD_NOW resolves all its symbols at once, so a
        // broken library fails here.
        if (void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
    }
    throw LogicException("GDS::Call()", "Can't find or load libfbclient.so or libgds.so");
}

template <class Function>
void resolve(void* library, const char* name, Function& target) {
    void* symbol = dlsym(library, name);
    if (!symbol)
        throw LogicException("GDS:gds()", std::string("Entry-point ") + name + " not found");
    target = reinterpret_cast<Function>(symbol);
}

ClientLibrary loadClientLibrary() {
    void* library = openClientLibrary();
    ClientLibrary client;
#define FBAL_RESOLVE_ENTRY(name) resolve(library, #name, client.name);
    FBAL_ENTRY_POINTS(FBAL_RESOLVE_ENTRY)
#undef FBAL_RESOLVE_ENTRY
    return client;
}

}  // namespace

const ClientLibrary& gds() {
    // A function-local static is initialised once even across threads; if loading throws, the next
    // call tries again.
    static const ClientLibrary client = loadClientLibrary();
    return client;
}

}  // namespace FBAL
