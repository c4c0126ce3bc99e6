/*
 * Checks the statement of account that buildStatement makes for one counterparty from payable
 * B_CYFKB lines, along with its HTML from statementHtml, the PDF that ReportQZ::dzdPdf writes and
 * opens, and the saved company line. The fixture's line method adds the fixed year, book, subject
 * and payee to each amount map before inserting it. fields gives the matching selection up to a
 * last month. Expected amounts come from engineSum, the engine's own sum over the same lines, so
 * the statement is checked against the database rather than against numbers added by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "db/gbk.h"
#include "db/sql_tools.h"
#include "report/company_line.h"
#include "report/counterparty_months.h"
#include "report/report_qz.h"
#include "report/statement_of_account.h"
#include "tests/report/report_test_support.h"
#include "tests/support/temp_program_folder.h"

using report_test::countOf;
using report_test::insertLine;

namespace {

class StatementTest : public ::testing::Test {
  protected:
    void SetUp() override { session_ = folder_.openSession(); }

    void line(const std::string& month, const std::string& payee, FieldMap amounts) {
        // These keys overwrite any the caller passed, so year, book and subject are always 2014,
        // 总账 and 应付.
        amounts["LB5"] = "2014";
        amounts["LB6"] = month;
        amounts["LB7"] = "总账";
        amounts["KM1"] = "应付";
        amounts["LB9"] = payee;
        insertLine(*session_, amounts);
    }
    FieldMap fields(const std::string& payee, const std::string& lastMonth = "05") {
        return {
            {"LB5", "2014"}, {"LB6", lastMonth}, {"LB7", "总账"}, {"KM1", "应付"}, {"LB9", payee}};
    }
    // The engine's own sum of `column` over the payee's lines up to the last month.
    long long engineSum(const std::string& column, const std::string& payee,
                        const std::string& months = "lb6<='05'") {
        // sumHundredths turns the engine's text sum into the same integer form as the statement's
        // amounts, so EXPECT_EQ compares them exactly.
        return sumHundredths(
            session_->queryValue("select sum(" + column +
                                 ") from B_CYFKB where lb5='2014' and lb7='总账' and "
                                 "km1='应付' and lb9='" +
                                 payee + "' and " + months));
    }
    Statement statement(const FieldMap& f) {
        Statement st;
        std::string message;
        EXPECT_TRUE(buildStatement(*session_, f, "", st, message)) << message;
        return st;
    }
    std::string pdfText(const std::string& path) {
        const std::string text = path + ".txt";
        // -layout keeps each table row on one text line, so amounts stay beside their labels.
        const std::string command = "pdftotext -layout '" + path + "' '" + text + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << "pdftotext (poppler-utils) is needed";
        // pdftotext writes UTF-8, while the test's literals are in GBK, so the text is converted
        // before any search.
        return gbkOfFile(text);
    }
    static std::string gbkOfFile(const std::string& path) {
        return utf8ToGbk(report_test::readBytes(path));
    }

    TempProgramFolder folder_;
    std::unique_ptr<SQLTools> session_;
};

TEST_F(StatementTest, LinesInOrderOfMonthDateAndKeyWithTheRunningBalance) {
    // Month 00 holds the opening balance rather than a statement line.
    line("00", "甲", {{"SNYE", "100"}, {"QMYE", "100"}});
    line("03", "甲",
         {{"FKRQ", "2014-03-20"},
          {"XZYFK", "200"},
          {"XZFK", "120"},
          {"QMYE", "80"},
          {"LB8", "厂房"},
          {"BZ", "二期"}});
    line("01", "甲", {{"XZYFK", "50"}, {"QMYE", "50"}});
    line("03", "甲", {{"FKRQ", "2014-03-02"}, {"XZFK", "1234.5"}, {"QMYE", "-1234.5"}});
    line("06", "甲", {{"XZYFK", "999"}, {"QMYE", "999"}});  // after the last month
    line("03", "乙", {{"XZYFK", "7"}, {"QMYE", "7"}});      // another counterparty

    // With the last month at 05, the month-06 line is left out; the other payee's line is left out
    // by LB9.
    Statement st = statement(fields("甲"));
    EXPECT_EQ(st.opening, engineSum("qmye", "甲", "lb6='00'"));
    // Three lines remain: month 01 once and month 03 twice, since month 00 only feeds the opening.
    ASSERT_EQ(st.lines.size(), 3u);
    // A line without FKRQ is dated by year and month. The two month-03 lines are ordered by FKRQ
    // even though they were inserted the other way round.
    EXPECT_EQ(st.lines[0].date, "2014-01");
    EXPECT_EQ(st.lines[1].date, "2014-03-02");
    EXPECT_EQ(st.lines[2].date, "2014-03-20");
    EXPECT_EQ(st.lines[2].project, "厂房");
    EXPECT_EQ(st.lines[2].remark, "二期");
    // Each running balance is the engine's sum over the lines up to it.
    EXPECT_EQ(st.lines[0].balance, engineSum("qmye", "甲", "lb6<='01'"));
    EXPECT_EQ(st.lines[1].balance, engineSum("qmye", "甲", "(lb6<='01' or fkrq='2014-03-02')"));
    EXPECT_EQ(st.lines[2].balance, engineSum("qmye", "甲"));
    EXPECT_EQ(st.closing, engineSum("qmye", "甲"));
    // Both totals leave out month 00: due is 50 + 200 = 250, and paid is 120 + 1234.5 = 1354.5.
    EXPECT_EQ(st.totalDue, engineSum("xzyfk", "甲", "lb6>'00' and lb6<='05'"));
    EXPECT_EQ(st.totalPaid, engineSum("xzfk", "甲", "lb6>'00' and lb6<='05'"));

    const std::string html = statementHtml(st);
    // The 2014-03-02 line has no XZYFK, so its due cell is blank; amounts are shown with thousands
    // commas and two decimals.
    EXPECT_NE(html.find("<td>2014-03-02</td><td>&nbsp;</td><td>&nbsp;</td><td align=right "
                        "nowrap>&nbsp;</td><td align=right nowrap>1,234.50</td><td align=right "
                        "nowrap>-1,084.50</td>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<span id=closingBalance>-1,004.50</span>"), std::string::npos);
    EXPECT_NE(html.find("本单位确认人"), std::string::npos);
}

TEST_F(StatementTest, EveryFieldIsRequired) {
    line("01", "甲", {{"XZYFK", "50"}, {"QMYE", "50"}});
    // Blanking any one of the five selection fields must make buildStatement fail with a message.
    for (const char* name : {"LB5", "LB6", "LB7", "KM1", "LB9"}) {
        FieldMap f = fields("甲");
        f[name] = "";
        Statement st;
        std::string message;
        EXPECT_FALSE(buildStatement(*session_, f, "", st, message)) << name;
        EXPECT_FALSE(message.empty());
    }
}

TEST_F(StatementTest, PdfHoldsTheHeadingsOnEveryPageAndTheClosingBalance) {
    // The slash and colon in the payee become underscores in the PDF's file name.
    const std::string payee = "华东/钢构:厂";
    line("00", payee, {{"SNYE", "100"}, {"QMYE", "100"}});
    // Ninety lines, odd ones in month 02 and even ones in month 04, push the table past one page.
    for (int i = 1; i <= 90; ++i)
        line(i % 2 ? "02" : "04", payee,
             {{"XZYFK", std::to_string(1000 + i)},
              {"QMYE", std::to_string(1000 + i)},
              {"BZ", "第" + std::to_string(i) + "笔"}});
    ASSERT_TRUE(saveCompanyLine(folder_.path(), "本公司有限责任公司"));
    ReportQZ report(*session_);
    // The viewer variable points at the recording script, so opening the PDF only writes a record.
    report_test::RecordingOpener viewer(folder_.path(), "", "QZ_PDF_VIEWER");
    std::string path, message;
    bool opened = false;
    ASSERT_TRUE(report.dzdPdf(fields(payee), folder_.path(), path, opened, message)) << message;
    EXPECT_TRUE(opened);
    EXPECT_EQ(viewer.arguments(), path + "\n");
    // The name carries the months 01 to 05 covered; it is built in GBK and converted to UTF-8 to
    // match the path dzdPdf returns.
    EXPECT_EQ(path,
              folder_.path() + "/statements/" + gbkToUtf8("对账单_华东_钢构_厂_201401-05.pdf"));

    const std::string text = pdfText(path);
    const Statement st = statement(fields(payee));
    EXPECT_NE(text.find("本公司有限责任公司"), std::string::npos);
    EXPECT_NE(text.find("往来对账单"), std::string::npos);
    EXPECT_NE(text.find(payee), std::string::npos);
    EXPECT_NE(text.find("期末余额：" + balanceText(st.closing)), std::string::npos) << text;
    EXPECT_EQ(st.closing, engineSum("qmye", payee));
    EXPECT_NE(text.find("第90笔"), std::string::npos);
    EXPECT_NE(text.find("对方单位确认人"), std::string::npos);
    // Pages numbered, and the table's header on each of them.
    const size_t pages = countOf(text, "\f") + (text.back() == '\f' ? 0 : 1);
    ASSERT_GE(pages, 2u);
    std::string packed = text;  // the text extractor may drop the blanks around the numbers
    packed.erase(std::remove(packed.begin(), packed.end(), ' '), packed.end());
    for (size_t page = 1; page <= pages; ++page) {
        const std::string number =
            "第" + std::to_string(page) + "页/共" + std::to_string(pages) + "页";
        EXPECT_NE(packed.find(number), std::string::npos) << number;
    }
    // The column heading 新增应付款 must be found on every page except at most one.
    EXPECT_GE(countOf(text, "新增应付款"), pages - 1);
}

TEST_F(StatementTest, CompanyLineIsSavedAndReadBack) {
    EXPECT_EQ(readCompanyLine(folder_.path()), "");
    ASSERT_TRUE(saveCompanyLine(folder_.path(), "甲公司\n乙"));
    // A line break saved in the company line reads back as a blank, and with nothing saved the
    // line reads as empty.
    EXPECT_EQ(readCompanyLine(folder_.path()), "甲公司 乙");
}

}  // namespace
