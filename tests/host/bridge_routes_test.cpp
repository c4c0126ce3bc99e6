// The bridge routes beside userBeans over real loopback HTTP: blocks of a paged grid, the
// names of a typing box, and long answers compressed for browsers that accept gzip.
#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

#include <memory>
#include <string>

#include "app/page_server.h"
#include "db/gbk.h"
#include "db/sql_tools.h"
#include "tests/host/view_test_support.h"
#include "tests/support/temp_program_folder.h"

using namespace viewtest;

namespace {

// Unpacks a whole gzip body in one inflate call and answers the inflated bytes, an empty string if
// zlib cannot be set up, or "not gzip" when the stream does not end cleanly.
std::string gunzipped(const std::string& packed) {
    z_stream stream{};
    // Window bits 15 plus 16 make zlib expect a gzip header and trailer, so a raw zlib or deflate
    // answer also ends as "not gzip".
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return {};
    // One Z_FINISH call must hold the whole output, so the room is forty times the packed size
    // plus 1024: a 2,000-byte body gets 81,024 bytes, and anything longer stops short of
    // Z_STREAM_END.
    std::string out(packed.size() * 40 + 1024, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return status == Z_STREAM_END ? out : std::string("not gzip");
}

// Overlapping hits count too, because each search resumes one byte after the last hit: "aa" occurs
// twice in "aaa".
size_t countOf(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

class BridgeRoutesTest : public ::testing::Test {
  protected:
    // Members are built in declaration order: folder, then the session, then the server bound to
    // it. The server starts on port 0, and the client asks it for its port rather than assuming
    // one.
    BridgeRoutesTest()
        : session_(folder_.openSession()), server_(*session_, folder_.path(), [] {}) {
        EXPECT_TRUE(server_.start(0));
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_.port());
        client_->set_decompress(false);  // the bytes as they travel
    }

    // The Accept-Encoding header is sent only when gzip is asked for, so a test can compare one
    // call with and without compression.
    httplib::Result post(const std::string& endpoint, const std::string& body, bool gzip = false) {
        httplib::Headers headers;
        if (gzip) headers.emplace("Accept-Encoding", "gzip, deflate");
        return client_->Post(("/" + server_.token() + "/~host/" + endpoint).c_str(), headers, body,
                             "application/json; charset=utf-8");
    }

    void addLines(int count) {
        TextList inserts;
        for (int i = 0; i < count; ++i)
            inserts.push_back("insert into B_CYFKB (DM,LB5,LB6,KM1,LB9,HTJE) values ('B" +
                              std::to_string(i) + "','2014','" + std::to_string(10 + i % 3) +
                              "','应付','乙" + std::to_string(i) + "'," + std::to_string(i) + ")");
        ASSERT_TRUE(session_->executeBatch(inserts));
    }

    // Runs the query page's select on the year's payables; the grid's number (0: none).
    int selectYear() {
        {
            // The dispatcher's field map is written under the server's lock, and the inner braces
            // release it before the request is posted.
            std::lock_guard<std::mutex> guard(server_.lock());
            server_.dispatcher().fieldMap() = {{"LB5", "2014"}, {"KM1", "应付"}};
        }
        // The select route writes into the main DIV and the hidden SQL input, so the view offers
        // both.
        json view = frameset(
            frame("qz_select2.htm", json::array(),
                  {{"main", element("DIV", nullptr)}, {"SQL", element("INPUT", "hidden")}}));
        auto res = post("userBeans", json{{"page", "qz_select2.htm"},
                                          {"bean", "QzFk"},
                                          {"method", "select"},
                                          {"param", ""},
                                          {"view", view}}
                                         .dump());
        if (!res || res->status != 200) return 0;
        const std::string html = json::parse(res->body)["writes"][0]["html"];
        const size_t at = html.find("data-grid=");
        // "data-grid=" is ten characters, so atoi starts on the number: "data-grid=3 ..." gives 3,
        // while a value not starting with a digit gives 0, the same as no grid.
        return at == std::string::npos ? 0 : std::atoi(html.c_str() + at + 10);
    }

    TempProgramFolder folder_;
    std::unique_ptr<SQLTools> session_;
    PageServer server_;
    std::unique_ptr<httplib::Client> client_;
};

}  // namespace

TEST_F(BridgeRoutesTest, GridRowsComeInBlocksInThePagesEncoding) {
    addLines(700);
    const int grid = selectYear();
    ASSERT_GT(grid, 0);
    auto plain = post("gridRows", json{{"grid", grid}, {"from", 650}, {"count", 100}}.dump());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 200);
    EXPECT_EQ(plain->get_header_value("Content-Type"), "text/html; charset=gbk");
    // A block of 100 from row 650 of 700 rows holds only rows 650 to 699.
    EXPECT_EQ(countOf(plain->body, " id=tdt "), 50u);  // the last 50 of 700
    EXPECT_NE(plain->body.find("ln=699>"), std::string::npos);
    EXPECT_NE(plain->body.find("乙"), std::string::npos);

    auto packed =
        post("gridRows", json{{"grid", grid}, {"from", 650}, {"count", 100}}.dump(), true);
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->get_header_value("Content-Encoding"), "gzip");
    EXPECT_EQ(gunzipped(packed->body), plain->body);

    struct Case {
        std::string body;
        int status;
    } cases[] = {
        {json{{"grid", grid}, {"from", 700}, {"count", 10}}.dump(), 200},
        {json{{"grid", grid + 1}, {"from", 0}, {"count", 10}}.dump(), 404},
        {json{{"grid", grid}, {"from", -1}, {"count", 10}}.dump(), 400},
        {json{{"grid", grid}, {"from", 0}, {"count", 1001}}.dump(), 400},
        {json{{"grid", "1"}, {"from", 0}, {"count", 10}}.dump(), 400},
        {"not json", 400},
    };
    // A start equal to the row count gives status 200 and an empty block; an unknown grid is 404;
    // a negative start, a count of 1001, a grid sent as text and a body that is not JSON are each
    // 400.
    for (const Case& c : cases) {
        auto res = post("gridRows", c.body);
        ASSERT_TRUE(res) << c.body;
        EXPECT_EQ(res->status, c.status) << c.body;
        if (c.status == 200) {
            EXPECT_EQ(res->body, "") << c.body;
        }
    }
}

TEST_F(BridgeRoutesTest, PickAnswersTheMatchingNames) {
    for (const char* name : {"华东建材", "上海华东", "北京"})
        ASSERT_TRUE(session_->executeSql("insert into b_lb9 values ('" + std::string(name) + "')"));
    // Request bodies are UTF-8 JSON, so the typed text is converted from GBK first; the two names
    // containing it, at the start or at the end, come back, and the third does not.
    auto res = post("pick", json{{"list", "9"}, {"text", gbkToUtf8("华东")}, {"most", 5}}.dump());
    ASSERT_TRUE(res);
    EXPECT_EQ(json::parse(res->body)["names"],
              json::array({gbkToUtf8("华东建材"), gbkToUtf8("上海华东")}));
    // A missing most, a list number sent as a JSON number and a body that is an array are each
    // refused with 400.
    for (const std::string& bad :
         {json{{"list", "9"}, {"text", "x"}}.dump(),
          json{{"list", 9}, {"text", "x"}, {"most", 5}}.dump(), std::string("[]")}) {
        auto refused = post("pick", bad);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400) << bad;
    }
}

TEST_F(BridgeRoutesTest, LongAnswersAreCompressedOnlyForBrowsersThatAcceptIt) {
    TextList names;
    for (int i = 0; i < 1000; ++i)
        names.push_back("insert into b_lb1 values ('类别" + std::to_string(i) + "')");
    ASSERT_TRUE(session_->executeBatch(names));
    const std::string call =
        json{{"page", "lb1.htm"},
             {"bean", "LB"},
             {"method", "option2"},
             {"param", "1"},
             {"view",
              frameset(frame("lb1.htm", json::array(), {{"lb1Div", element("DIV", nullptr)}}))}}
            .dump();
    auto plain = post("userBeans", call);
    auto packed = post("userBeans", call, true);
    ASSERT_TRUE(plain && packed);
    // get_header_value answers an empty string for an absent header, so this checks that the plain
    // answer has no Content-Encoding.
    EXPECT_EQ(plain->get_header_value("Content-Encoding"), "");
    EXPECT_EQ(packed->get_header_value("Content-Encoding"), "gzip");
    EXPECT_LT(packed->body.size() * 4, plain->body.size());
    EXPECT_EQ(gunzipped(packed->body), plain->body);
    const json answer = json::parse(plain->body);
    // The option route answers false even though it wrote all 1000 options.
    EXPECT_EQ(answer["result"], false);
    EXPECT_EQ(countOf(answer["writes"][0]["html"].get<std::string>(), "<option value="), 1000u);
}
