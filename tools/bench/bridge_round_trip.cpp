/*
 * Times the same user-bean call two ways: as an HTTP POST to a child process started with --serve,
 * and as a direct BeanDispatcher call inside this process. ServedProgram starts the child, reads
 * the page URL it prints first, and on destruction terminates and reaps it. measureBridgeRoundTrip
 * takes the host and token from that URL and reuses one client connection for every timed call.
 */
#include "tools/bench/bridge_round_trip.h"

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "db/sql_tools.h"
#include "dispatch/dispatcher.h"
#include "tools/bench/fixed_page.h"
#include "tools/bench/stopwatch.h"

namespace {

struct ServedProgram {
    pid_t pid = -1;
    std::string url;  // http://127.0.0.1:PORT/TOKEN/index.htm

    ServedProgram(const std::string& qz, const std::string& folder) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe");
        pid = fork();
        // In the child, the pipe's write end becomes standard output, so the first line the
        // program prints reaches the parent.
        if (pid == 0) {
            dup2(pipeEnds[1], 1);
            close(pipeEnds[0]);
            execl(qz.c_str(), qz.c_str(), "--serve", "--folder", folder.c_str(), nullptr);
            _exit(127);
        }
        close(pipeEnds[1]);
        FILE* out = fdopen(pipeEnds[0], "r");
        char line[512] = {0};
        if (!std::fgets(line, sizeof line, out)) throw std::runtime_error("qz printed nothing");
        url = line;
        while (!url.empty() && (url.back() == '\n' || url.back() == '\r')) url.pop_back();
        std::fclose(out);
    }
    ~ServedProgram() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

}  // namespace

BridgeTiming measureBridgeRoundTrip(const std::string& qzPath, const std::string& folder,
                                    int runs) {
    BridgeTiming timing;
    {
        ServedProgram served(qzPath, folder);
        auto hostStart = served.url.find("//") + 2;
        auto pathStart = served.url.find('/', hostStart);
        std::string host = served.url.substr(hostStart, pathStart - hostStart);
        std::string token = served.url.substr(pathStart, served.url.rfind('/') - pathStart);
        httplib::Client client("http://" + host);
        // One kept-alive connection with Nagle's delay off keeps connection setup and small-packet
        // waits out of each timed call.
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        const std::string body =
            R"({"page":"","bean":"DeCustom","method":"tmp","param":"","view":{"frames":[]}})";
        timing.roundTrip = medianSeconds(runs, [&] {
            auto reply = client.Post(token + "/~host/userBeans", body, "application/json");
            if (!reply || reply->status != 200) throw std::runtime_error("bridge call failed");
        });
    }
    // The served child was stopped and reaped at the end of the block above, so the in-process
    // timing never runs beside the server.
    SQLTools session(folder);
    BeanDispatcher dispatcher(session, folder);
    FixedPage page;
    timing.directCall =
        medianSeconds(runs, [&] { dispatcher.userBeans(page, "", "DeCustom", "tmp", ""); });
    return timing;
}
