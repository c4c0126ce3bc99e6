/*
 * Runs exportQueryToSpreadsheet against two B_CYFKB lines and checks the 1.htm file it writes and
 * hands to the spreadsheet opener. The fixture puts a small mb.htm template in the program folder.
 * exportOf sets up a RecordingOpener, deletes any earlier 1.htm, runs the export and confirms the
 * opener got exactly that file's path. The tests cover a detail query, a summary query whose
 * captions follow KM1, a missing template, query texts the export refuses, and the template
 * delivered with the program.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "db/sql_tools.h"
#include "report/spreadsheet.h"
#include "tests/report/report_test_support.h"
#include "tests/support/temp_program_folder.h"

using report_test::countOf;
using report_test::insertLine;
using report_test::readBytes;
using report_test::writeBytes;

namespace {

const std::string kTemplate = "<html><body><TABLE>";
const std::string kRowStart =
    "<TR style='HEIGHT: 23.25pt; mso-height-source: userset' height=31><TD style='HEIGHT: "
    "23.25pt' align=center height=31>";

class SpreadsheetExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        session_ = folder_.openSession();
        // The trailing line break lets the detail test check that the template's line breaks are
        // dropped when it is copied in.
        writeBytes(folder_.path() + "/mb.htm", kTemplate + "\n");
        // Line one is a payable with a contract amount and a date. Line two is a receivable with
        // only XZYFK and a remark, so each query below finds exactly one of them.
        insertLine(*session_, {{"LB5", "2014"},
                               {"LB6", "03"},
                               {"LB7", "总账"},
                               {"KM1", "应付"},
                               {"LB9", "abc發展"},
                               {"HTJE", "1234.5"},
                               {"FKRQ", "2014-03-07"}});
        insertLine(*session_, {{"LB5", "2014"},
                               {"LB6", "04"},
                               {"LB7", "总账"},
                               {"KM1", "应收"},
                               {"LB9", "丙<方>"},
                               {"XZYFK", "10"},
                               {"BZ", "备注"}});
    }
    std::string output() const { return readBytes(folder_.path() + "/1.htm"); }
    std::string exportOf(const std::string& query) {
        // The opener is created before the export because it sets the environment variable the
        // launch reads; its destructor restores the variable when exportOf returns.
        report_test::RecordingOpener opener(folder_.path());
        // Removing the old output keeps a file from an earlier export from passing as this one's.
        std::filesystem::remove(folder_.path() + "/1.htm");
        bool opened = exportQueryToSpreadsheet(*session_, query, folder_.path());
        EXPECT_TRUE(opened);
        if (opened) {
            // arguments() waits up to ten seconds for the launched script, so it is only called
            // when the export reports a launch.
            EXPECT_EQ(opener.arguments(), folder_.path() + "/1.htm\n");
        }
        return output();
    }

    TempProgramFolder folder_;
    std::unique_ptr<SQLTools> session_;
};

TEST_F(SpreadsheetExportTest, PayablesDetailQuery) {
    std::string file = exportOf(
        "select lb5,lb6,lb7,km1,km2,lb9,lb8,dw1,dw2,lb1,lb2,lb3,lb4,HTJE,JSJE,SNYE,XZYFK,XZFK,"
        "QMYE,FKRQ,FKZL,SFJE,SH,BZ from B_CYFKB where LB5='2014' and LB9='abc發展' and "
        "KM1='应付' order by lb6,lb9");

    // Template (line break dropped), header row, one line, the closing tags, one zero byte.
    std::string head =
        kTemplate +
        "<TBODY><TR class=xl24 style='HEIGHT: 23.25pt; mso-height-source: userset'  "
        "height=31><TD class=xl26 style='HEIGHT: 23.25pt'  height=31>序号</TD>"
        "<TD class=xl24>年份</TD><TD class=xl24>月份</TD><TD class=xl24>账套</TD>"
        "<TD class=xl24>科目一级</TD><TD class=xl24>科目二级</TD><TD class=xl24>收款方</TD>";
    // The export copies the template, then opens TBODY and writes the header row with the number
    // column first.
    EXPECT_EQ(file.substr(0, head.size()), head);
    EXPECT_NE(file.find("<TD class=xl24>实付金额</TD><TD class=xl24>审核</TD><TD "
                        "class=xl24>备注</TD></TR>" +
                        kRowStart + "1</TD><TD   class=xl26 align=left >2014</TD>"),
              std::string::npos);
    // The criterion's lower-case letters and the GBK character whose second byte is a
    // Latin letter reach the engine unchanged: the line is found.
    EXPECT_NE(file.find("<TD   class=xl26 align=left >abc發展</TD>"), std::string::npos);
    // Numbers go out with six decimals and x:num in class xl28, dates as year-month-day without
    // leading zeros in xl27, and text in xl26.
    EXPECT_NE(file.find("<TD  class=xl28 align=right x:num >1234.500000</TD>"), std::string::npos);
    EXPECT_NE(file.find("<TD   class=xl27 align=left >2014-3-7</TD>"), std::string::npos);
    // Empty KM2 ... LB4 and BZ, the last cell of the line.
    EXPECT_NE(file.find("<TD class=xl26></TD></TR></TBODY></TABLE></BODY></HTML>"),
              std::string::npos);
    EXPECT_EQ(countOf(file, kRowStart), 1u);
    ASSERT_GE(file.size(), 1u);
    // The file ends in a zero byte after the closing HTML tag.
    EXPECT_EQ(file.back(), '\0');
    EXPECT_EQ(file.substr(file.size() - 8, 7), "</HTML>");
}

TEST_F(SpreadsheetExportTest, ReceivablesSummaryUsesItsOwnCaptions) {
    std::string file = exportOf(
        "select LB9,LB6,sum(HTJE),sum(JSJE),sum(SNYE),sum(XZYFK),sum(XZFK),sum(QMYE),sum(SFJE) "
        " from B_CYFKB where LB5='2014' and KM1='应收' group by LB9,LB6 order by LB9,LB6");
    // Because KM1 is 应收, LB9 and the amount columns take receivable captions such as 付款方, 应收款 and
    // 实收金额 instead of the payable ones in the detail test.
    EXPECT_NE(file.find("序号</TD><TD class=xl24>付款方</TD><TD class=xl24>月份</TD><TD "
                        "class=xl24>合同金额</TD><TD class=xl24>结算金额</TD><TD "
                        "class=xl24>上年结转_应收款</TD><TD class=xl24>新增_应收款</TD><TD "
                        "class=xl24>新增_已收款</TD><TD class=xl24>期末余额</TD><TD "
                        "class=xl24>实收金额</TD></TR>"),
              std::string::npos);
    // Line two has no HTJE, so its sum comes out as zero rather than blank, and the < and > in its
    // LB9 are escaped.
    EXPECT_NE(file.find(kRowStart + "1</TD><TD   class=xl26 align=left >丙&lt;方&gt;</TD><TD   "
                                    "class=xl26 align=left >04</TD><TD  class=xl28 "
                                    "align=right x:num >0.000000</TD>"),
              std::string::npos);
    EXPECT_NE(file.find(" x:num >10.000000</TD>"), std::string::npos);
    EXPECT_EQ(countOf(file, kRowStart), 1u);
}

TEST_F(SpreadsheetExportTest, TemplateMissingAndUnsupportedTexts) {
    std::filesystem::remove(folder_.path() + "/mb.htm");
    std::string file = exportOf("select lb9 from B_CYFKB where lb6='03'");
    // Without a template the file starts straight at TBODY, and the one matching line is still
    // written.
    EXPECT_EQ(file.substr(0, 7), "<TBODY>");
    EXPECT_EQ(countOf(file, kRowStart), 1u);

    // With the recording opener set, any launch would go to its script rather than to a real
    // spreadsheet program.
    report_test::RecordingOpener opener(folder_.path());
    // An empty text, a select without a from, a select without a where, a delete, a text with no
    // select and a misspelt select are each refused, and no file is written.
    for (const char* text : {"", "select 1", "select lb9 from B_CYFKB", "delete from B_CYFKB",
                             " FROM B_CYFKB where 1=1", "selectx from B_CYFKB where 1=1"}) {
        std::filesystem::remove(folder_.path() + "/1.htm");
        EXPECT_FALSE(exportQueryToSpreadsheet(*session_, text, folder_.path())) << text;
        EXPECT_FALSE(std::filesystem::exists(folder_.path() + "/1.htm")) << text;
    }
    // Both lines are still in the table, so the delete text was never run.
    EXPECT_EQ(session_->queryValue("select count(*) from B_CYFKB"), "2");
}

// The delivered mb.htm must open a table without closing it, because the export appends the rows
// and the closing tags after it; the style names are the classes the export writes.
TEST(DeliveredTemplates, ExportHeadIsAnOpenedTable) {
    std::string head = readTextFile(report_test::deliveredFolder() + "/mb.htm");
    EXPECT_NE(head.find("charset=gb2312"), std::string::npos);
    for (const char* cls : {".xl24", ".xl26", ".xl27", ".xl28"})
        EXPECT_NE(head.find(cls), std::string::npos) << cls;
    EXPECT_NE(head.find("<TABLE"), std::string::npos);
    EXPECT_EQ(head.find("</TABLE>"), std::string::npos);
    EXPECT_NE(head.find("查询结果"), std::string::npos);  // the file is GBK
}

}  // namespace
