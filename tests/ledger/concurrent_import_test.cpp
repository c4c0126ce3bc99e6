// Two imports at once while a month they write into is audited: each import stays whole or
// leaves nothing, and the audited month holds no open line.
#include <filesystem>

#include "tests/ledger/concurrent_fixture.h"

namespace {

using namespace concurrent_test;

// The auditor audits month 02 a moment after import B has begun reading its workbook (its
// 1.xml is there): during B's check pass, between its passes, or while B writes; the moment
// moves over B's work from one round to the next.
TEST_F(ConcurrentLedger, ImportsAtOnceStayWholeAndKeepTheAudit) {
    ASSERT_TRUE(first_->session->executeSql("insert into B_LB9 values ('甲公司')"));
    // Month 02 has a line, so that it can be audited.
    std::string key;
    ASSERT_TRUE(first_->bean.add(entryPage({{"LB6", "02"}, {"LB9", "甲公司"}}), key));

    auto importer = [](Bookkeeper& clerk, const std::string& workbookPath, std::string& answer) {
        return std::thread([&clerk, workbookPath, &answer] {
            answer = clerk.bean.insertPL({{"EFile_Path", workbookPath}});
        });
    };
    constexpr int rows = 100;
    for (int delay = 0; delay < 20; ++delay) {
        const std::string a = "A" + std::to_string(delay), b = "B" + std::to_string(delay);
        auto clerkA = bookkeeper(), clerkB = bookkeeper(), auditor = bookkeeper();
        const std::string bookA = workbook(clerkA->folder, a, {"01"}, rows);
        const std::string bookB = workbook(clerkB->folder, b, {"01", "02"}, rows);
        std::string answerA, answerB;
        bool audited = false;
        std::thread importA = importer(*clerkA, bookA, answerA);
        std::thread importB = importer(*clerkB, bookB, answerB);
        std::thread audit([&] {
            while (!std::filesystem::exists(clerkB->folder + "/1.xml")) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::microseconds(500 * delay));
            audited = auditor->bean.sh(entryPage({{"LB6", "02"}, {"LB9", "甲公司"}}));
        });
        importA.join();
        importB.join();
        audit.join();

        const bool storedA = answerA.find("数据增加成功!") != std::string::npos;
        const bool storedB = answerB.find("数据增加成功!") != std::string::npos;
        EXPECT_EQ(count("bz=" + sqlQuote(a)), storedA ? rows : 0) << answerA;
        EXPECT_EQ(count("bz=" + sqlQuote(b)), storedB ? 2 * rows : 0) << answerB;
        EXPECT_TRUE(audited) << auditor->bean.refusal();
        EXPECT_EQ(count("lb5='2014' and lb6='02' and sh is null"), 0)
            << "audited " << delay << " half milliseconds in";
        // Lift the audit for the next workbooks.
        ASSERT_TRUE(first_->bean.resh(entryPage({{"LB6", "02"}})));
    }
}

}  // namespace
