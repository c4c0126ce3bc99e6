// Two imports at once while a month they write into is audited: each import stays whole or
// leaves nothing, and the audited month holds no open line.
#include <fstream>

#include "db/gbk.h"
#include "tests/ledger/concurrent_fixture.h"

namespace {

using namespace concurrent_test;

constexpr int kRowsPerMonth = 40;

// An XML Spreadsheet workbook in `folder` with a caption row and `kRowsPerMonth` rows of
// 2014 for each of `months`, each row's remark `remark`; answered as the page posts it.
std::string workbook(const std::string& folder, const std::string& remark,
                     const std::vector<std::string>& months) {
    std::string rows;
    auto cell = [](const std::string& text) {
        return "<Cell><Data ss:Type=\"String\">" + gbkToUtf8(text) + "</Data></Cell>";
    };
    rows += "<Row>";
    for (int column = 0; column < 21; ++column) rows += cell("列");
    rows += "</Row>";
    for (const std::string& month : months) {
        for (int i = 0; i < kRowsPerMonth; ++i) {
            const TextList row = {"2014", month, "默认账套", "工程款", "甲公司",
                                  "",     "",    "",         "",       "",
                                  "",     "",    "",         "",       std::to_string(i + 1),
                                  "",     "",    "",         "",       "",
                                  remark};
            rows += "<Row>";
            for (const std::string& text : row) rows += cell(text);
            rows += "</Row>";
        }
    }
    const std::string path = folder + "/" + remark + ".xml";
    std::ofstream(path, std::ios::binary)
        << "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\""
           " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet>"
           "<Table ss:ExpandedColumnCount=\"21\">"
        << rows << "</Table></Worksheet></Workbook>";
    return utf8ToGbk(path);
}

TEST_F(ConcurrentLedger, ImportsAtOnceStayWholeAndKeepTheAudit) {
    ASSERT_TRUE(first_->session->executeSql("insert into B_LB9 values ('甲公司')"));
    // Month 02 has a line, so that it can be audited.
    std::string key;
    ASSERT_TRUE(first_->bean.add(entryPage({{"LB6", "02"}, {"LB9", "甲公司"}}), key));

    auto importer = [this](const std::string& remark, const std::vector<std::string>& months,
                           std::string& answer) {
        return std::thread([this, remark, months, &answer, clerk = bookkeeper()] {
            answer =
                clerk->bean.insertPL({{"EFile_Path", workbook(clerk->folder, remark, months)}});
        });
    };
    for (int round = 0; round < 3; ++round) {
        const std::string a = "A" + std::to_string(round), b = "B" + std::to_string(round);
        std::string answerA, answerB;
        bool audited = false;
        std::thread importA = importer(a, {"01"}, answerA);
        std::thread importB = importer(b, {"01", "02"}, answerB);
        std::thread auditor([&, clerk = bookkeeper()] {
            audited = clerk->bean.sh(entryPage({{"LB6", "02"}, {"LB9", "甲公司"}}));
        });
        importA.join();
        importB.join();
        auditor.join();

        const int linesA = count("bz=" + sqlQuote(a)), linesB = count("bz=" + sqlQuote(b));
        EXPECT_EQ(linesA, answerA.find("数据增加成功!") != std::string::npos ? kRowsPerMonth : 0)
            << answerA;
        EXPECT_EQ(linesB,
                  answerB.find("数据增加成功!") != std::string::npos ? 2 * kRowsPerMonth : 0)
            << answerB;
        if (audited) {
            EXPECT_EQ(count("lb5='2014' and lb6='02' and sh is null"), 0);
        }
        // Lift the audit for the next round.
        ASSERT_TRUE(first_->bean.resh(entryPage({{"LB6", "02"}})));
    }
}

}  // namespace
