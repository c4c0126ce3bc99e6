#pragma once
// Several bookkeepers at once: sessions of their own on one database, each on a thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "db/gbk.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"
#include "ledger/period_lock.h"
#include "ledger/qzfk.h"
#include "tests/ledger/ledger_fixture.h"
#include "tests/support/server_database.h"
#include "tests/support/temp_program_folder.h"

namespace concurrent_test {

using ledger_test::entryPage;

// Short in tests: a writer in the way makes another one busy after a second, not six.
constexpr int kTestLockTimeoutSeconds = 1;
const char* const kMonths[] = {"01", "02", "03", "04", "05", "06"};

// The ledger every bookkeeper of a test attaches: the embedded file of `folder`, attached in
// process; with QZ_TEST_SERVER set, a fresh database on that Firebird server (kept in
// `server`, which must outlive every session on it).
inline DatabaseLocation sharedLedger(const TempProgramFolder& folder,
                                     std::unique_ptr<ServerDatabase>& server) {
    const std::optional<TestServer> test = testServer();
    if (!test) return embeddedLocation(folder.path());
    server = std::make_unique<ServerDatabase>(*test);
    return server->location();
}

// An XML Spreadsheet workbook in `folder` with a caption row and `rows` rows of 2014 for
// each of `months`, each row's remark `remark`; answered as the page posts it.
inline std::string workbook(const std::string& folder, const std::string& remark,
                            const std::vector<std::string>& months, int rows) {
    std::string xml;
    auto cell = [](const std::string& text) {
        return "<Cell><Data ss:Type=\"String\">" + gbkToUtf8(text) + "</Data></Cell>";
    };
    xml += "<Row>";
    for (int column = 0; column < 21; ++column) xml += cell("列");
    xml += "</Row>";
    for (const std::string& month : months) {
        for (int i = 0; i < rows; ++i) {
            const TextList row = {"2014", month, "默认账套", "工程款", "甲公司",
                                  "",     "",    "",         "",       "",
                                  "",     "",    "",         "",       std::to_string(i + 1),
                                  "",     "",    "",         "",       "",
                                  remark};
            xml += "<Row>";
            for (const std::string& text : row) xml += cell(text);
            xml += "</Row>";
        }
    }
    const std::string path = folder + "/" + remark + ".xml";
    std::ofstream(path, std::ios::binary)
        << "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\""
           " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet>"
           "<Table ss:ExpandedColumnCount=\"21\">"
        << xml << "</Table></Worksheet></Workbook>";
    return utf8ToGbk(path);
}

// One bookkeeper: a session of its own and the ledger bean on it. `folder` is where the
// bean writes its files (the import's 1.xml), one per bookkeeper.
struct Bookkeeper {
    Bookkeeper(const DatabaseLocation& location, const std::string& ownFolder)
        : folder(ownFolder),
          session(std::make_unique<SQLTools>(ownFolder, location)),
          bean(*session, ownFolder) {
        session->setLockTimeout(kTestLockTimeoutSeconds);
    }
    std::string folder;
    std::unique_ptr<SQLTools> session;
    QzFk bean;
};

// The answer to one add.
struct AddAnswer {
    std::string month;
    bool stored = false;
    std::string key, refusal;
};

class ConcurrentLedger : public ::testing::Test {
  protected:
    ConcurrentLedger() : location_(sharedLedger(folder_, server_)), first_(bookkeeper()) {}

    std::unique_ptr<Bookkeeper> bookkeeper() {
        folders_.push_back(std::make_unique<TempProgramFolder>());
        return std::make_unique<Bookkeeper>(location_, folders_.back()->path());
    }

    // Adds `count` lines of `year` on a bookkeeper of its own, months in turn, and keeps
    // every answer; `added` counts the adds answered so far (across adders).
    std::thread adder(const std::string& year, int count, std::vector<AddAnswer>& answers,
                      std::atomic<int>& added) {
        return std::thread([this, year, count, &answers, &added, clerk = bookkeeper()] {
            for (int i = 0; i < count; ++i) {
                AddAnswer answer;
                answer.month = kMonths[i % std::size(kMonths)];
                const std::string payee = i % 2 ? "甲方" : "乙方";
                answer.stored = clerk->bean.add(entryPage({{"LB5", year},
                                                           {"LB6", answer.month},
                                                           {"LB9", payee},
                                                           {"XZYFK", std::to_string(10 + i)}}),
                                                answer.key);
                answer.refusal = clerk->bean.refusal();
                answers.push_back(answer);
                ++added;
            }
        });
    }

    // Waits (without sleeping long) until at least `count` adds were answered.
    static void awaitAdds(const std::atomic<int>& added, int count) {
        while (added.load() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::string value(const std::string& sql) { return first_->session->queryValue(sql); }
    int count(const std::string& condition) {
        return std::stoi(value("select cast(count(*) as integer) from B_CYFKB where " + condition));
    }

    TempProgramFolder folder_;
    std::unique_ptr<ServerDatabase> server_;
    std::vector<std::unique_ptr<TempProgramFolder>> folders_;
    DatabaseLocation location_;
    std::unique_ptr<Bookkeeper> first_;
};

}  // namespace concurrent_test
