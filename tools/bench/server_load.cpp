/*
 * Measures the program against a Firebird server. The generated database file is copied into the
 * server's folder, single line saves are timed there beside the embedded file, and then several
 * client threads save and query lines until a deadline. Afterwards a fresh attachment checks that
 * every acknowledged line is stored. Each Client owns its session, dispatcher and page, so the
 * threads share only the const ledger names and one LoadResult, whose counters are atomic and
 * whose vectors are merged under its mutex. The server copy is dropped at the end; if dropping
 * fails, it is left in place and reported.
 */
#include "tools/bench/server_load.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "db/database_location.h"
#include "db/fbal.h"
#include "db/sql_tools.h"
#include "dispatch/dispatcher.h"
#include "tools/bench/fixed_page.h"
#include "tools/bench/stopwatch.h"

namespace {

// An unset variable reads as empty, which runServerBench treats as no server being configured.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// One bookkeeper's program: its own attachment, dispatcher and page.
class Client {
  public:
    // dispatcher_ is built from session_, so session_ must stay declared before dispatcher_;
    // reordering the fields would hand the dispatcher an unconstructed session.
    Client(const std::string& folder, const DatabaseLocation& location)
        : session_(folder, location), dispatcher_(session_, folder) {}

    bool call(const std::string& bean, const std::string& method, const FieldMap& fields) {
        // Each call replaces the input fields and clears earlier output, so what is written
        // afterwards belongs to this call alone.
        page_.fields = fields;
        page_.written.clear();
        return dispatcher_.userBeans(page_, "", bean, method, "");
    }
    // Saves a line; its key when the program acknowledged it, else empty.
    std::string add(const FieldMap& fields) {
        // The key comes from the page's "DM" output; callers treat the empty string as a failed
        // save.
        return call("QzFk", "add", fields) ? page_.written["DM"] : std::string();
    }
    // Returns a reference into the page, which the next call overwrites.
    const std::string& written(const std::string& id) { return page_.written[id]; }
    SQLTools& session() { return session_; }

  private:
    SQLTools session_;
    BeanDispatcher dispatcher_;
    FixedPage page_;
};

// The counterparty index wraps: with 100 counterparties, index 105 picks entry 5. It needs at
// least two years and a non-empty book, payable account and unit list.
FieldMap lineFields(const GeneratedLedger& g, int counterparty, const std::string& note) {
    return {{"LB5", g.years[1]},
            {"LB6", "05"},
            {"LB7", g.books[0]},
            {"KM1", "应付"},
            {"LB9", g.counterparties[counterparty % g.counterparties.size()]},
            {"LB8", ""},
            {"KM2", g.payableAccounts[0]},
            {"DW2", g.units[0]},
            {"XZYFK", "1200.50"},
            {"XZFK", "300"},
            {"BZ", note}};
}

// The arguments are seconds, printed as milliseconds; the ratio is 0 when the embedded time is 0,
// avoiding a division by zero.
void printServerRow(const std::string& work, double server, double embedded) {
    std::printf("| %-44s | %10.1f ms | %10.1f ms | %6.2f |\n", work.c_str(), server * 1000,
                embedded * 1000, embedded > 0 ? server / embedded : 0.0);
    std::fflush(stdout);
}

// A line save through the program, on the server and on the embedded file in turn.
void timeLineSave(const std::string& folder, const DatabaseLocation& server,
                  const GeneratedLedger& g, int runs) {
    // Each run saves the same fields on both sides one after the other; the run number in the note
    // keeps the lines distinct.
    Client onServer(folder, server);
    Client embedded(folder, embeddedLocation(folder));
    std::vector<double> serverTimes, embeddedTimes;
    for (int i = 0; i < runs; ++i) {
        const FieldMap line = lineFields(g, 7, "bench save " + std::to_string(i));
        serverTimes.push_back(secondsOf([&] { onServer.add(line); }));
        embeddedTimes.push_back(secondsOf([&] { embedded.add(line); }));
    }
    printServerRow("add (one line): server beside embedded", median(serverTimes),
                   median(embeddedTimes));
}

// Shared by every load thread.
struct LoadResult {
    std::mutex mutex;
    std::vector<std::string> acknowledged;
    std::vector<double> addTimes;
    std::atomic<long> queries{0};
    std::atomic<long> errors{0};
};

// One client of the load: a line, then the list of its counterparty and month (which must
// show the line), then the running sums, until the deadline.
void runClient(int id, const std::string& folder, const DatabaseLocation& server,
               const GeneratedLedger& g, std::chrono::steady_clock::time_point deadline,
               LoadResult& result) {
    // An exception is logged and counted as one error without stopping the other threads; that
    // client's keys and times are then never merged.
    try {
        Client client(folder, server);
        std::vector<std::string> keys;
        std::vector<double> times;
        for (long n = 0; std::chrono::steady_clock::now() < deadline; ++n) {
            const FieldMap line =
                lineFields(g, 100 + id, "load " + std::to_string(id) + " " + std::to_string(n));
            std::string key;
            times.push_back(secondsOf([&] { key = client.add(line); }));
            // A save without a key counts as an error and skips both queries.
            if (key.empty()) {
                ++result.errors;
                continue;
            }
            keys.push_back(key);
            client.call("QzFk", "getList", line);
            // The list must contain the new line's key somewhere in its text.
            if (client.written("listDiv").find(key) == std::string::npos) ++result.errors;
            client.call("QzFk", "getSum", line);
            if (client.written("QMYE_HJ").empty()) ++result.errors;
            // Counted even when the checks above failed.
            result.queries += 2;
        }
        // Merging once at the end takes the lock once per client rather than once per save.
        std::lock_guard<std::mutex> guard(result.mutex);
        result.acknowledged.insert(result.acknowledged.end(), keys.begin(), keys.end());
        result.addTimes.insert(result.addTimes.end(), times.begin(), times.end());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "  client %d: %s\n", id, error.what());
        ++result.errors;
    }
}

void runLoad(const std::string& folder, const DatabaseLocation& server, const GeneratedLedger& g,
             const ServerBenchSettings& settings) {
    LoadResult result;
    // One deadline is fixed before any thread starts, so threads that start later run slightly
    // shorter.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(settings.seconds);
    std::vector<std::thread> clients;
    for (int id = 0; id < settings.clients; ++id)
        clients.emplace_back(runClient, id, std::cref(folder), std::cref(server), std::cref(g),
                             deadline, std::ref(result));
    for (std::thread& client : clients) client.join();

    // Every acknowledged line must be stored, read afresh by a new attachment.
    SQLTools check(folder, server);
    std::set<std::string> stored;
    // Only notes starting with "load " are matched, which excludes the "bench save" lines written
    // by timeLineSave.
    check.forEachRow("select DM from B_CYFKB where BZ starting with 'load '",
                     [&](const TextList& row) { stored.insert(row.at(0)); });
    long missing = 0;
    for (const std::string& key : result.acknowledged) missing += stored.count(key) == 0;
    std::vector<double> times = result.addTimes;
    std::sort(times.begin(), times.end());
    // With 200 times this picks index 190, the 191st smallest.
    const double p95 = times.empty() ? 0 : times[times.size() * 95 / 100];
    const auto row = [](const std::string& what, const std::string& figure) {
        std::printf("| %-44s | %29s |\n", what.c_str(), figure.c_str());
    };
    char text[128];
    std::printf("\n| %-44s | %29s |\n|%s|%s|\n",
                (std::to_string(settings.clients) + " clients adding and querying for " +
                 std::to_string(settings.seconds) + " s")
                    .c_str(),
                "figure", std::string(46, '-').c_str(), std::string(31, '-').c_str());
    std::snprintf(text, sizeof text, "%zu (%.1f a second)", result.acknowledged.size(),
                  result.acknowledged.size() / double(settings.seconds));
    row("lines saved and acknowledged", text);
    row("queries (the list showing the line, sums)", std::to_string(result.queries.load()));
    std::snprintf(text, sizeof text, "%.1f ms / %.1f ms", times.empty() ? 0 : median(times) * 1000,
                  p95 * 1000);
    row("save time: median / 95th percentile", text);
    row("errors", std::to_string(result.errors.load()));
    row("acknowledged lines not stored", std::to_string(missing));
    // This gives the stored lines that were not acknowledged, as long as keys are distinct: 105
    // stored, 100 acknowledged and 2 missing gives 105 - 100 + 2 = 7.
    row("stored lines never acknowledged",
        std::to_string(long(stored.size()) - long(result.acknowledged.size()) + missing));
    std::fflush(stdout);
}

}  // namespace

bool runServerBench(const std::string& folder, const GeneratedLedger& ledger,
                    const ServerBenchSettings& settings) {
    const std::string server = environment("QZ_TEST_SERVER");
    const std::string serverFolder = environment("QZ_TEST_SERVER_DIR");
    if (server.empty() || serverFolder.empty()) {
        std::fprintf(stderr,
                     "no server: start one with tools/fbserver.sh start and export the "
                     "lines of tools/fbserver.sh env\n");
        return false;
    }
    // The process id keeps the names of concurrent runs apart; copy_file without options throws if
    // the target already exists.
    const std::string file = serverFolder + "/bench-" + std::to_string(::getpid()) + ".fdb";
    std::filesystem::copy_file(folder + "/qz.fdb", file);
    const DatabaseLocation location{server, file, environment("QZ_TEST_SERVER_USER"),
                                    environment("QZ_TEST_SERVER_PASSWORD")};
    std::printf("\n| %-44s | %13s | %13s | %6s |\n", "on the server (same machine)", "server",
                "embedded", "ratio");
    std::printf("|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(15, '-').c_str(),
                std::string(15, '-').c_str(), std::string(8, '-').c_str());
    timeLineSave(folder, location, ledger, settings.runs);
    // Runs after timeLineSave, so the server file already holds those saved lines.
    runLoad(folder, location, ledger, settings);
    // A failed drop leaves the copy on the server and still returns true.
    try {
        FBAL::DropDatabase(location.connectionString(), location.user, location.password);
    } catch (const FBAL::Exception& error) {
        std::fprintf(stderr, "the server's copy %s stays: %s\n", file.c_str(), error.what());
    }
    return true;
}
