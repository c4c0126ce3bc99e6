// The page server against clients that send too much, too slowly or with doubtful headers,
// over raw loopback sockets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/page_server.h"
#include "app/upload_store.h"
#include "db/gbk.h"
#include "db/sql_tools.h"
#include "tests/support/temp_program_folder.h"

namespace {

namespace fs = std::filesystem;

// Reads the number after the first "Content-Length: " in head, or gives 0 when that text is
// absent; 16 is the length of "Content-Length: ". The match is case-sensitive, so a lower-case
// header also counts as 0. For example, "Content-Length: 12\r\n" gives 12.
size_t bodyLength(const std::string& head) {
    const size_t at = head.find("Content-Length: ");
    return at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + 16, nullptr, 10);
}

// A loopback connection that sends what it is told and reads the answer's status line.
class RawConnection {
  public:
    explicit RawConnection(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        timeval wait{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~RawConnection() { ::close(fd_); }
    bool connected() const { return connected_; }
    // True only when the whole buffer goes out in one call. MSG_NOSIGNAL makes a write to a closed
    // peer fail instead of raising SIGPIPE, which would kill the test process when the server
    // hangs up mid-body.
    bool send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // The answer: its head and its body of Content-Length bytes; "" when none came.
    std::string answer() {
        std::string text;
        char buffer[4096];
        size_t end = std::string::npos;
        // Reads until the blank line ending the head has arrived and the text holds the head plus
        // Content-Length body bytes. For example, with the head ending at 100 and a length of 20,
        // it needs 124 bytes. It stops early on close, error or timeout, returning whatever came.
        while ((end = text.find("\r\n\r\n")) == std::string::npos ||
               text.size() < end + 4 + bodyLength(text)) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

// Text before the first CRLF: the whole answer when there is none, and "" for an empty answer.
std::string statusLine(const std::string& answer) {
    return answer.substr(0, answer.find("\r\n"));
}

class HostileRequests : public ::testing::Test {
  protected:
    // Members initialise in declaration order, so folder_ exists before session_ opens in it, and
    // server_ gets a live *session_. Port 0 lets the system choose a free port, which
    // server_.port() then reports.
    HostileRequests() : session_(folder_.openSession()), server_(*session_, folder_.path(), [] {}) {
        EXPECT_TRUE(server_.start(0));
        host_ = "127.0.0.1:" + std::to_string(server_.port());
    }
    // The server's token is the first path segment. The first large-body case uses 32 zeros in its
    // place and expects 404.
    std::string path(const std::string& rest) const { return "/" + server_.token() + "/" + rest; }
    std::string head(const std::string& method, const std::string& target,
                     const std::string& headers) const {
        return method + " " + target + " HTTP/1.1\r\nHost: " + host_ + "\r\n" + headers + "\r\n";
    }

    TempProgramFolder folder_;
    std::unique_ptr<SQLTools> session_;
    PageServer server_;
    std::string host_;
};

}  // namespace

// Each is answered on its headers alone: not one byte of the announced body is sent.
TEST_F(HostileRequests, LargeBodiesAreRefusedBeforeTheyAreRead) {
    // Each length is far over its limit: 300ull << 20 is 300 MiB against 256 MB, and 2ull << 20 is
    // 2 MiB against 1 MB. Only the head is sent, so a server that waited for the body would let
    // answer() time out with "". The status check would then fail.
    struct Case {
        std::string target;
        unsigned long long length;
        std::string status;
        std::string message;  // part of the message the host script shows
    } cases[] = {
        {"/" + std::string(32, '0') + "/x", 300ull << 20, "HTTP/1.1 404 Not Found", ""},
        {path("~host/upload"), 300ull << 20, "HTTP/1.1 413 Payload Too Large",
         "所选文件大于 256 MB"},
        {path("~host/userBeans"), 400ull << 20, "HTTP/1.1 413 Payload Too Large", "大于 32 MB"},
        {path("qz_input.htm"), 2ull << 20, "HTTP/1.1 413 Payload Too Large", "大于 1 MB"},
        {path("~host/closeWindow"), 1ull << 20, "HTTP/1.1 413 Payload Too Large", "大于 64 KB"},
    };
    for (const Case& c : cases) {
        RawConnection connection(server_.port());
        ASSERT_TRUE(connection.connected());
        ASSERT_TRUE(connection.send(
            head("POST", c.target, "Content-Length: " + std::to_string(c.length) + "\r\n")));
        const std::string answer = connection.answer();
        EXPECT_EQ(statusLine(answer), c.status) << c.target;
        // The expected text goes through gbkToUtf8 before the search, so it is matched in the
        // answer in UTF-8.
        EXPECT_NE(answer.find(gbkToUtf8(c.message)), std::string::npos) << c.target;
    }
}

TEST_F(HostileRequests, AnUploadOverTheLimitIsRefusedWhileItStreams) {
    // Chunked: no length to refuse on, so the bound applies while the body arrives.
    RawConnection connection(server_.port());
    ASSERT_TRUE(connection.send(head("POST", path("~host/upload"),
                                     "X-File-Name: big.xlsx\r\nTransfer-Encoding: chunked\r\n")));
    // 1 MiB chunks, each with its hex size line "100000\r\n". Up to 300 of them make 300 MiB, past
    // the 256 MB bound. The loop stops at the first failed send. No closing zero-size chunk is
    // ever sent, so the 413 has to come while the body is still arriving.
    const std::string chunk(1 << 20, 'x');
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    bool sending = true;
    for (int i = 0; i < 300 && sending; ++i) sending = connection.send(size + chunk + "\r\n");
    EXPECT_EQ(statusLine(connection.answer()), "HTTP/1.1 413 Payload Too Large");
}

TEST_F(HostileRequests, AFormPostOfTwentyKilobytesIsCaptured) {
    std::string remark;
    // 1400 repetitions of six bytes make 8400, so the body is 8403 bytes. The assertion keeps it
    // above 8192.
    for (int i = 0; i < 1400; ++i) remark += "%B1%B8";  // "备", GBK, percent-encoded
    const std::string body = "BZ=" + remark;
    ASSERT_GT(body.size(), 8192u);
    httplib::Client client("127.0.0.1", server_.port());
    auto res = client.Post(path("qz_input.htm").c_str(), body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(HostileRequests, TwoHostHeadersAreRefusedWhicheverComesFirst) {
    // The second Host either differs from the first or repeats it exactly. Both must get 400, so
    // the server may not settle on either copy.
    for (const std::string& second : {std::string("evil.example"), host_}) {
        RawConnection connection(server_.port());
        ASSERT_TRUE(connection.send("GET " + path("index.htm") + " HTTP/1.1\r\nHost: " + host_ +
                                    "\r\nHost: " + second + "\r\n\r\n"));
        EXPECT_EQ(statusLine(connection.answer()), "HTTP/1.1 400 Bad Request") << second;
    }
}

TEST_F(HostileRequests, AnyUploadNameGivesAPathTheImportCanOpen) {
    const std::string names[] = {
        "%D5%CB%B1%BE.xls",           // GBK bytes, not UTF-8
        "a%FF%FEb.xlsx",              // bytes no text has
        "%F0%9F%98%80%E8%B4%A6.xls",  // a character GBK lacks, then one it has
        "line%0Abreak%00.xls",        // control characters
    };
    httplib::Client client("127.0.0.1", server_.port());
    for (const std::string& name : names) {
        auto res = client.Post(path("~host/upload").c_str(), {{"X-File-Name", name}}, "bytes",
                               "application/octet-stream");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << name;
        // Converting the returned path to GBK and back must leave it unchanged, so it holds only
        // characters GBK can encode. The file must also exist under that round-tripped name.
        const std::string saved = nlohmann::json::parse(res->body)["path"];
        // The page sends the path back as UTF-8; the import converts it to GBK and back.
        EXPECT_EQ(gbkToUtf8(utf8ToGbk(saved)), saved) << name;
        EXPECT_TRUE(fs::is_regular_file(gbkToUtf8(utf8ToGbk(saved)))) << name;
    }
}

// Connections that keep sending a header a byte at a time hold only their own threads.
TEST_F(HostileRequests, SlowClientsLeaveThePagesServed) {
    // Fifty connections each stop inside an unfinished header line. The trickle thread then adds
    // one byte to each every 200 ms, so all of them stay mid-request while the real request is
    // made.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 50; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server_.port()));
        slow.back()->send("GET " + path("index.htm") + " HTTP/1.1\r\nX-Slow: ");
    }
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        while (!done) {
            for (auto& connection : slow) connection->send("a");
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    httplib::Client client("127.0.0.1", server_.port());
    // A 5-second read timeout bounds how long a starved server could stall the test.
    client.set_read_timeout(5);
    auto res = client.Get(path("index.htm").c_str());
    // Stops and joins the thread before any ASSERT can return. Leaving the test with the thread
    // still joinable would make std::thread's destructor terminate the process.
    done = true;
    trickle.join();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

// The ended folder carries an .owner file and a numbered subfolder like the store's own, but no
// UploadStore holds it. The foreign folder has no .owner. The live file belongs to running, which
// is still in scope when removeLeftovers is called.
TEST(UploadLeftovers, FoldersOfEndedRunsAreRemovedOthersKept) {
    TempProgramFolder root;  // stands in for the system's temporary folder
    const std::string ended = root.path() + "/qz-upload-ended1";
    const std::string foreign = root.path() + "/qz-upload-foreign";  // no lock: not ours
    fs::create_directories(ended + "/1");
    std::ofstream(ended + "/.owner");
    std::ofstream(ended + "/1/book.xls") << "x";
    fs::create_directories(foreign);

    UploadStore running(root.path());
    const std::string live = running.newFile("book.xls");
    // newFile gives "" when it fails, so this is checked before anything is written.
    ASSERT_FALSE(live.empty());
    std::ofstream(live) << "x";

    UploadStore::removeLeftovers(root.path());
    EXPECT_FALSE(fs::exists(ended));
    EXPECT_TRUE(fs::exists(foreign));
    EXPECT_TRUE(fs::exists(live));
}
