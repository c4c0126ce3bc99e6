// The page server over real loopback HTTP: admission, resources, bridge, form capture, upload.
#include "app/page_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "app/help_viewer.h"
#include "db/sql_tools.h"
#include "tests/host/view_test_support.h"
#include "tests/support/temp_program_folder.h"

using namespace viewtest;

namespace {

// Members are built in declaration order, so the folder exists before the session opens on it, and
// closeRequests_ is ready before server_ gets the close callback that increments it. Each test
// gets a fresh folder, session and running server.
class PageServerTest : public ::testing::Test {
  protected:
    PageServerTest()
        : session_(folder_.openSession()),
          server_(*session_, folder_.path(), [this] { ++closeRequests_; }) {
        // Port 0 lets the system pick a free port. EXPECT is used rather than ASSERT because
        // gtest's fatal assertions cannot be used in a constructor. The client is made only after
        // start, because port() is needed to build it.
        EXPECT_TRUE(server_.start(0));
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_.port());
    }

    // Every served URL sits under the server's token, e.g. rest "index.htm" with token T gives
    // "/T/index.htm".
    std::string path(const std::string& rest) const { return "/" + server_.token() + "/" + rest; }

    // Posts a JSON body to ~host/<endpoint> under the token and checks the status and content
    // type. It returns the parsed reply, or a null json when no response came, so a caller's
    // comparison fails instead of dereferencing a null result.
    json bridge(const std::string& endpoint, const json& body) {
        auto res = client_->Post(path("~host/" + endpoint).c_str(), body.dump(),
                                 "application/json; charset=utf-8");
        EXPECT_TRUE(res);
        if (!res) return json();
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
        return json::parse(res->body);
    }

    FieldMap fieldMap() {
        // The dispatcher's map is shared with the server's request threads, so it is read only
        // under the server's lock.
        std::lock_guard<std::mutex> guard(server_.lock());
        return server_.dispatcher().fieldMap();
    }
    void setFieldMap(FieldMap fields) {
        // Written under the same lock as fieldMap(), so a request in flight never sees a
        // half-replaced map.
        std::lock_guard<std::mutex> guard(server_.lock());
        server_.dispatcher().fieldMap() = std::move(fields);
    }

    TempProgramFolder folder_;
    std::unique_ptr<SQLTools> session_;
    // The close callback runs on a server thread while the test thread reads the count, hence the
    // atomic.
    std::atomic<int> closeRequests_{0};
    PageServer server_;
    std::unique_ptr<httplib::Client> client_;
};

}  // namespace

TEST_F(PageServerTest, AnswersOnlyUnderTheSecretPrefixAndItsOwnHostName) {
    // The token is 32 characters, and url() joins host, chosen port, token and page.
    EXPECT_EQ(server_.token().size(), 32u);
    EXPECT_EQ(server_.url("index.htm"), "http://127.0.0.1:" + std::to_string(server_.port()) + "/" +
                                            server_.token() + "/index.htm");
    const std::string port = std::to_string(server_.port());
    struct Case {
        std::string path;
        std::string host;  // empty: the client's own "127.0.0.1:PORT"
        int status;
    } cases[] = {
        {"/index.htm", "", 404},
        {"/" + std::string(32, '0') + "/index.htm", "", 404},
        {path("index.htm"), "", 200},
        {path("index.htm"), "localhost:" + port, 200},
        {path("index.htm"), "evil.example:" + port, 403},
        {path("index.htm"), "127.0.0.1", 403},
        {path("index.htm"), "127.0.0.1:1", 403},
        {path("no_such_page.htm"), "", 404},
    };
    for (const Case& c : cases) {
        httplib::Headers headers;
        if (!c.host.empty()) headers.emplace("Host", c.host);
        auto res = client_->Get(c.path.c_str(), headers);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path << " " << c.host;
        // No answer, whether admitted or refused, opens the server to other origins.
        EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
    }
    // The bridge endpoint is reachable only under the token; without it the same POST is not
    // found.
    auto post = client_->Post("/~host/userBeans", "{}", "application/json");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 404);
}

TEST_F(PageServerTest, ServesResourcesCaseInsensitivelyWithTheHostScriptInPages) {
    // The upper-case name must resolve to frame.htm, and a query string of percent-encoded GBK
    // bytes must not disturb the lookup.
    auto page = client_->Get(path("FRAME.HTM?LB8=%D3%A6%B8%B6").c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=gb2312");
    // The host script first, then the program's icon.
    const std::string tag =
        "<script src=\"~host/external.js\"></script><link rel=\"icon\" href=\"~host/favicon.png\">";
    // Pages may spell the head tag in either case. 6 is the length of "<head>", so the tag must
    // follow it at once.
    std::size_t head = page->body.find("<head>");
    if (head == std::string::npos) head = page->body.find("<HEAD>");
    ASSERT_NE(head, std::string::npos) << page->body;
    EXPECT_EQ(page->body.compare(head + 6, tag.size(), tag), 0) << page->body.substr(0, 300);

    // Text resources are GBK; the host script itself is served beside the pages.
    auto top = client_->Get(path("top.htm").c_str());
    ASSERT_TRUE(top);
    EXPECT_NE(top->body.find("\xCD\xCB\xB3\xF6"), std::string::npos);  // "退出" in GBK
    auto script = client_->Get(path("~host/external.js").c_str());
    ASSERT_TRUE(script);
    EXPECT_EQ(script->status, 200);
    EXPECT_EQ(script->get_header_value("Content-Type"), "application/javascript; charset=gb2312");
    auto style = client_->Get(path("Style.css").c_str());
    ASSERT_TRUE(style);
    EXPECT_EQ(style->get_header_value("Content-Type"), "text/css; charset=gb2312");
    auto image = client_->Get(path("dot.gif").c_str());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->get_header_value("Content-Type"), "image/gif");
    EXPECT_EQ(image->body.compare(0, 3, "GIF"), 0);
    auto icon = client_->Get(path("~host/favicon.png").c_str());
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->get_header_value("Content-Type"), "image/png");
    // The PNG signature's letters start after its first byte.
    EXPECT_EQ(icon->body.compare(1, 3, "PNG"), 0);

    // Without a head tag the scripts go first. "<HEADER>" is not taken as a head tag, so the
    // scripts land after the html opening tag instead.
    EXPECT_EQ(PageServer::pageWithHostScript("<p>bare</p>"), tag + "<p>bare</p>");
    EXPECT_EQ(PageServer::pageWithHostScript("<HTML lang=zh><HEADER>x"),
              "<HTML lang=zh>" + tag + "<HEADER>x");
}

TEST_F(PageServerTest, BridgeCallWritesIntoANestedFrame) {
    // Frame paths index top-level frames, then nested ones. qz_select2.htm is the second frame
    // inside the first top-level frame, i.e. {0, 1}.
    json view = {
        {"frames", json::array({frame("holder.htm", json::array(), json::object(),
                                      json::array({frame("a.htm"),
                                                   frame("qz_select2.htm", json::array(),
                                                         {{"msgDiv", element("DIV", nullptr)}})})),
                                frame("last.htm")})}};
    setFieldMap({{"LIST", "应付 & <b>"}});
    json set = bridge(
        "userBeans",
        {{"page", ""}, {"bean", "session"}, {"method", "set"}, {"param", ""}, {"view", view}});
    // An empty page with method "set" produces no writes and answers false.
    EXPECT_EQ(set, (json{{"result", false}, {"writes", json::array()}}));
    json answer = bridge("userBeans", {{"page", gbkToUtf8("qz_select2.htm")},
                                       {"bean", "session"},
                                       {"method", "ysMsg"},
                                       {"param", ""},
                                       {"view", view}});
    EXPECT_EQ(answer["result"], false);
    // The LIST value from the field map is HTML-escaped (& to &amp;, < and > to &lt; and &gt;). It
    // is sent as UTF-8 into msgDiv of the frame at {0, 1}.
    EXPECT_EQ(answer["writes"],
              json::array({{{"frame", {0, 1}},
                            {"id", "msgDiv"},
                            {"html", gbkToUtf8("<div id=msgDiv>应付 &amp; &lt;b&gt;</div>")}}}));

    json refused = bridge(
        "userBeans",
        {{"page", ""}, {"bean", "DeCustom"}, {"method", "tmp"}, {"param", ""}, {"view", view}});
    // A call to the DeCustom bean is answered with the same empty reply, with nothing written.
    EXPECT_EQ(refused, (json{{"result", false}, {"writes", json::array()}}));
    // A body that is not JSON is rejected with 400 before any bean is called.
    auto bad = client_->Post(path("~host/userBeans").c_str(), "not json", "application/json");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
}

TEST_F(PageServerTest, FormPostCapturesThePostingPagesFieldsFromTheView) {
    json page = frame("qz_sum.htm",
                      json::array({json::array({field("title", "qz_sum.htm"),
                                                field("LB9", "甲公司"), field("HZTJ", "LB7")})}));
    json view = frameset(page);
    // The title pair is not first, and the body carries GBK bytes, raw and percent-encoded.
    const std::string body =
        "LB9=\xBC\xD7%B9%AB%CB%BE&LB8=\xD3\xA6\xB8\xB6&title=qz_sum.htm&HZTJ=LB7";
    // beforePost hands the server the current view; the form POST that follows relies on it to
    // read the posting page's fields.
    EXPECT_EQ(bridge("beforePost", {{"view", view}}), json::object());
    auto res =
        client_->Post(path("qz_sum2.htm").c_str(), body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->body.find("external.js"), std::string::npos);
    // The captured map comes from the view's qz_sum.htm fields, matched by the posted title, not
    // from the body: LB8, posted but not on that page, is absent. The reply is still a page
    // carrying the host script.
    EXPECT_EQ(fieldMap(), (FieldMap{{"title", "qz_sum.htm"}, {"LB9", "甲公司"}, {"HZTJ", "LB7"}}));

    // Without a title pair the captured map stays as it was.
    setFieldMap({{"OLD", "1"}});
    EXPECT_EQ(bridge("beforePost", {{"view", view}}), json::object());
    res = client_->Post(path("qz_sum2.htm").c_str(), "LB9=x&HZTJ=LB7",
                        "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // A post whose body has no title pair leaves the previously set map untouched.
    EXPECT_EQ(fieldMap(), (FieldMap{{"OLD", "1"}}));
}

TEST_F(PageServerTest, UploadKeepsTheBytesUnderTheChosenNameInAPrivateFolder) {
    struct Case {
        std::string sentName;  // as the host script sends it
        std::string expectedName;
    } cases[] = {
        {"%E4%BB%98(%E6%94%B6)%E6%98%8E%E7%BB%86.xls", "付(收)明细.xls"},
        {"..%2F..%2Fqz.fdb", "qz.fdb"},
        {"", "upload"},
    };
    for (const Case& c : cases) {
        // Each payload has a NUL and a 0xFF byte to prove it is stored byte for byte. The sent
        // name is appended so every case writes different content.
        const std::string bytes = std::string("PK\x03\x04\0\xFF", 6) + c.sentName;
        auto res = client_->Post(path("~host/upload").c_str(), {{"X-File-Name", c.sentName}}, bytes,
                                 "application/octet-stream");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
        std::string saved = json::parse(res->body)["path"];
        std::filesystem::path p(saved);
        // Expected names are held as GBK like the program's other text, so they are converted
        // before comparing with the UTF-8 file name.
        EXPECT_EQ(p.filename().string(), gbkToUtf8(c.expectedName));
        EXPECT_NE(saved.find("/qz-upload-"), std::string::npos) << saved;
        // The upload never lands inside the program folder.
        EXPECT_EQ(saved.find(folder_.path()), std::string::npos) << saved;
        std::ifstream in(saved, std::ios::binary);
        std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, bytes);
        // The folder two levels above the saved file is accessible to its owner only.
        EXPECT_EQ(std::filesystem::status(p.parent_path().parent_path()).permissions() &
                      std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
    }
}

TEST_F(PageServerTest, CloseWindowReachesTheProgram) {
    // closeWindow answers an empty object and has invoked the program's callback exactly once.
    EXPECT_EQ(bridge("closeWindow", json::object()), json::object());
    EXPECT_EQ(closeRequests_.load(), 1);
}

// Help: help.chm of the program folder when there is one, else the HTML help beside it,
// opened with the desktop's opener; nothing to open answers false.
TEST(Help, OpensTheFolderHelpWithTheDesktopOpener) {
    TempProgramFolder folder;
    const std::string bin = folder.path() + "/bin";
    const std::string record = folder.path() + "/opened.txt";
    std::filesystem::create_directories(bin);
    // The fake xdg-open writes its first argument to a .part file and renames it. The record
    // therefore appears whole, and the poller never reads a half-written line.
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + record +
                                            ".part'\nmv '" + record + ".part' '" + record + "'\n";
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    // The fake opener's folder goes first in PATH, so openHelp finds it before any real opener.
    setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);

    // Polls up to 500 × 10 ms = 5 s for the record and reads its first line. The record is then
    // removed so the next check waits for a fresh one.
    auto opened = [&] {
        for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record);
        std::string line;
        std::getline(in, line);
        std::filesystem::remove(record);
        return line;
    };

    EXPECT_FALSE(openHelp(folder.path()));  // neither file is there

    std::filesystem::create_directories(folder.path() + "/help");
    std::ofstream(folder.path() + "/help/index.htm") << "<html></html>";
    EXPECT_TRUE(openHelp(folder.path()));
    EXPECT_EQ(opened(), folder.path() + "/help/index.htm");

    std::ofstream(folder.path() + "/help.chm") << "chm";
    // With both help.chm and help/index.htm present, the .chm file is chosen.
    EXPECT_TRUE(openHelp(folder.path()));
    EXPECT_EQ(opened(), folder.path() + "/help.chm");

    // EXPECT failures do not return early, so PATH is always restored here.
    setenv("PATH", savedPath.c_str(), 1);
}
