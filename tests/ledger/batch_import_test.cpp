// Batch import of ledger lines and payees from workbooks, against the delivered database.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "db/gbk.h"
#include "db/line_key.h"
#include "db/sql_tools.h"
#include "ledger/qzfk.h"
#include "tests/support/temp_program_folder.h"

namespace {

namespace fs = std::filesystem;

// Every import answer starts with this table opening, followed by message rows.
const std::string kHead =
    "<table align=center border=1 cellspacing=0 cellpadding=0"
    " bordercolordark='#FFFFFF' bordercolor='#9DB8E3' width='70%'>";
const std::string kSuccess = "<tr><td HEIGHT=25>数据增加成功!</td></tr>";
const std::string kFailure = "<tr><td HEIGHT=25><font color=red>数据增加失败!!!</font></td></tr>";

std::string row(const std::string& text) {
    return "<tr><td HEIGHT=25>" + text + "</td></tr>";
}

// The message of a stored import, with the count of lines it wrote.
std::string stored(int lines) {
    // E.g. stored(4) is the success row followed by a row counting 4 imported lines.
    return kSuccess + row("共导入 " + std::to_string(lines) + " 行数据。");
}

// A fixture's path as the import page posts it (GBK).
std::string fixture(const std::string& name) {
    // Fixtures sit in tests/fixtures, two levels up from this file. The path is converted to GBK
    // because the import page posts paths in GBK.
    return utf8ToGbk((fs::path(__FILE__).parent_path().parent_path() / "fixtures" / name).string());
}

class BatchImport : public testing::Test {
  protected:
    // Seeds two payees and one project that the rows are checked against. ASSERT stops the test if
    // seeding fails.
    void SetUp() override {
        session_ = folder_.openSession();
        for (const char* payee : {"甲公司", "乙公司"})
            ASSERT_TRUE(
                session_->executeSql(std::string("insert into B_LB9 values ('") + payee + "')"));
        ASSERT_TRUE(session_->executeSql("insert into B_LB8 values ('项目甲')"));
    }
    std::string import(const std::string& path) {
        // A fresh bean per call, run with the file path and the payables side "应付"; the answer is
        // the HTML the import page shows.
        QzFk bean(*session_, folder_.path());
        return bean.insertPL({{"EFile_Path", path}, {"LB8", "应付"}});
    }
    std::string value(const std::string& sql) { return session_->queryValue(sql); }
    // An XML Spreadsheet workbook from rows of GBK texts, written into the folder.
    std::string xmlWorkbook(const std::string& name, const ResultTable& rows) {
        // The declared column count is the widest row's length, so a caption-only or ragged table
        // still declares every column.
        size_t columns = 0;
        for (const TextList& r : rows) columns = std::max(columns, r.size());
        std::string xml =
            "<?xml version=\"1.0\"?><Workbook "
            "xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\""
            " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet><Table"
            " ss:ExpandedColumnCount=\"" +
            std::to_string(columns) + "\">";
        for (const TextList& r : rows) {
            xml += "<Row>";
            for (const std::string& cell : r) {
                std::string escaped;
                for (char c : cell)
                    escaped += c == '<' ? "&lt;" : c == '&' ? "&amp;" : std::string(1, c);
                xml += "<Cell><Data ss:Type=\"String\">" + gbkToUtf8(escaped) + "</Data></Cell>";
            }
            xml += "</Row>";
        }
        xml += "</Table></Worksheet></Workbook>";
        const std::string path = folder_.path() + "/" + name;
        std::ofstream(path, std::ios::binary) << xml;
        // Returned as GBK, the form the import page posts.
        return utf8ToGbk(path);
    }

    TempProgramFolder folder_;
    std::unique_ptr<SQLTools> session_;
};

class GoodWorkbook : public BatchImport, public testing::WithParamInterface<const char*> {};

TEST_P(GoodWorkbook, StoresEveryKeptRowWithDerivedFields) {
    EXPECT_EQ(import(fixture(std::string("ledger_good.") + GetParam())), kHead + stored(4));
    EXPECT_EQ(value("select count(*) from B_CYFKB"), "4");  // an empty project is no reason to drop
    // The month-04 row has no project and is still stored.
    EXPECT_EQ(value("select count(*) from B_CYFKB where LB6='04' and LB8 is null"), "1");

    // Month 03 keeps SNYE; QMYE = 100 + 500 - 200; SFJE = 200 less 5 %.
    EXPECT_EQ(value("select count(*) from B_CYFKB where LB6='03' and LB9='甲公司'"
                    " and KM1='应付' and KM2='工程款' and DW1='总部' and DW2='财务部'"
                    " and SNYE=100 and QMYE=400 and SFJE=190 and HTJE=1000 and JSJE=1000.5"
                    " and FKRQ='2014-03-07' and BZ='备注' and LB1='一类' and SH is null"),
              "1");
    // Blanks around the payee are trimmed before the checks.
    EXPECT_EQ(value("select LB9 from B_CYFKB where LB6='05' and BZ='第二笔'"), "乙公司");
    // The receivables side comes from the account tree.
    EXPECT_EQ(value("select count(*) from B_CYFKB where KM1='应收' and KM2='销售款'"
                    " and QMYE=799.9 and SFJE=0.1"),
              "1");
}

INSTANTIATE_TEST_SUITE_P(Formats, GoodWorkbook, testing::Values("xls", "xlsx"));

// The balance and the settled amount agree with the amounts as the engine stores them.
TEST_F(BatchImport, DerivedAmountsFollowTheStoredAmounts) {
    struct Case {
        const char *remark, *snye, *xzyfk, *xzfk, *fkzl, *qmye, *sfje;
    } cases[] = {
        {"a", "", "1.005", "", "", "1.01", "0.00"},
        {"b", "0.125", "2.675", "1.005", "", "1.80", "1.01"},
        {"c", "", "", "10.05", "50", "-10.05", "5.03"},
    };
    // The first row is taken as captions, so each workbook begins with 21 of them.
    const TextList captions(21, "列");
    ResultTable rows = {captions};
    for (const Case& c : cases)
        rows.push_back({"2014",  "03",   "默认账套", "工程款", "甲公司", "", "",
                        "",      "",     "",         "",       "",       "", c.snye,
                        c.xzyfk, c.xzfk, "",         c.fkzl,   "",       "", c.remark});
    EXPECT_EQ(import(xmlWorkbook("amounts.xml", rows)), kHead + stored(3));
    for (const Case& c : cases) {
        const std::string line = " from B_CYFKB where BZ='" + std::string(c.remark) + "'";
        EXPECT_EQ(value("select cast(QMYE as varchar(30))" + line), c.qmye) << c.remark;
        EXPECT_EQ(value("select cast(SFJE as varchar(30))" + line), c.sfje) << c.remark;
        const std::string balance = "coalesce(SNYE,0)+coalesce(XZYFK,0)-coalesce(XZFK,0)";
        // QMYE must equal the stored parts' sum, so rounding each part and rounding the balance
        // must agree. For c, QMYE = 0 + 0 − 10.05 = −10.05, and SFJE = 10.05 less 50 % = 5.025,
        // stored as 5.03.
        EXPECT_EQ(value("select iif(QMYE=" + balance + ",1,0)" + line), "1") << c.remark;
    }
}

class FormulaWorkbook : public BatchImport, public testing::WithParamInterface<const char*> {};

// The payee and the new payable come from formulas; their stored values are imported.
TEST_P(FormulaWorkbook, StoresTheValuesTheFormulasGave) {
    EXPECT_EQ(import(fixture(std::string("ledger_formulas.") + GetParam())), kHead + stored(1));
    EXPECT_EQ(value("select count(*) from B_CYFKB where LB9='甲公司' and HTJE=1000 and XZYFK=100"
                    " and QMYE=-100"),
              "1");
}

INSTANTIATE_TEST_SUITE_P(Formats, FormulaWorkbook, testing::Values("xls", "xlsx"));

// A file of many bad rows answers with the first few hundred messages and a count.
TEST_F(BatchImport, MessagesOfARefusedImportAreCapped) {
    const TextList caption(21, "列");
    const TextList bad(21, "");
    auto messageRows = [](const std::string& html) {
        size_t count = 0;
        // Counts "<tr>" occurrences; stepping past each match keeps the search from finding it
        // again.
        for (size_t at = 0; (at = html.find("<tr>", at)) != std::string::npos; ++at) ++count;
        return count;
    };
    // A single all-blank row shows how many messages one bad row produces.
    const size_t perRow = messageRows(import(xmlWorkbook("one.xml", {caption, bad})));
    ASSERT_GT(perRow, 0u);
    // Enough rows to pass 300 messages: with 7 per row, 300 / 7 + 50 = 92 rows give 644 messages.
    const size_t rows = 300 / perRow + 50;
    const std::string html = import(xmlWorkbook("many.xml", ResultTable(rows + 1, bad)));
    // 300 listed messages plus one row giving the count left out; with 7 per row that count is 644
    // − 300 = 344.
    EXPECT_EQ(messageRows(html), 301u);
    EXPECT_NE(html.find("另有 " + std::to_string(rows * perRow - 300) + " 条错误未列出。"),
              std::string::npos);
    EXPECT_EQ(value("select count(*) from B_CYFKB"), "0");
}

TEST_F(BatchImport, InvalidRowsAreAllReportedAndNothingIsStored) {
    ASSERT_TRUE(session_->executeSql("insert into B_LB1 values ('一类')"));
    ASSERT_TRUE(
        session_->executeSql("insert into B_CYFKB (DM,LB5,LB6,LB7,KM1,LB9,SH) values "
                             "('DM-locked','2014','05','默认账套','应付','甲公司','是')"));
    EXPECT_EQ(import(fixture("ledger_bad.xls")),
              kHead + row("第2行 (月份) 列数据不能为空。") +
                  row("第2行 (月份) 列数据不标准:<font color=red></font>") +
                  row("第3行: <font color=red>05月的数据已经审核，不能继续导入或录入</font>") +
                  row("第4行 (类别一) 列数据不标准:<font color=red></font>") +
                  row("第5行 (合同金额) 列数据不能转换成数字:<font color=red>1000元</font>") +
                  row("第6行 (科目二级) 列数据不标准:<font color=red>运输款</font>") +
                  row("第6行 (收款方) 列数据不标准:<font color=red>丁公司</font>"));
    // Only the seeded audited line is there; no row of the file was stored.
    EXPECT_EQ(value("select count(*) from B_CYFKB"), "1");
}

TEST_F(BatchImport, AmountWithThousandsSeparatorFailsTheWholeImport) {
    // A single bad amount turns the whole answer into the failure row alone.
    EXPECT_EQ(import(fixture("ledger_comma.xlsx")), kHead + kFailure);
    EXPECT_EQ(value("select count(*) from B_CYFKB"), "0");
}

// Two identical rows are two lines, each with a key of its own from the sequence.
TEST_F(BatchImport, IdenticalRowsGetKeysOfTheirOwn) {
    EXPECT_EQ(import(fixture("ledger_twins.xls")), kHead + stored(2));
    EXPECT_EQ(value("select count(*) from B_CYFKB"), "2");
    // Keys come from the sequence in order, so the two rows get keys 1 and 2.
    EXPECT_EQ(value("select list(DM, ' ') from (select DM from B_CYFKB order by DM)"),
              lineKeyOf(1) + " " + lineKeyOf(2));
    EXPECT_EQ(import(fixture("ledger_twins.xls")), kHead + stored(2));
    // Importing the same file again adds two more lines with new keys, four distinct in all.
    EXPECT_EQ(value("select count(distinct DM) from B_CYFKB"), "4");
}

TEST_F(BatchImport, RefusedFilesImportNothing) {
    struct Case {
        std::string path;
        std::string message;  // a part of the only message row
    } cases[] = {
        {fixture("ledger_narrow.xls"), "导入文件只有 5 列，需要 21 列（见导入格式文件）。"},
        {fixture("not_a_workbook.xls"), "不是 Excel 工作簿"},
        {fixture("damaged.xlsx"), "已损坏"},
        {fixture("bomb.xlsx"), "第1行第A列的内容超过 32767 个字符"},
        {fixture("formula_without_value.xlsx"), "第2行第A列的公式结果无法读取"},
        {"", "无法打开导入文件"},
    };
    for (const Case& c : cases) {
        const std::string html = import(c.path);
        // Each refusal is a single red message row right after the table opening, with no success
        // or failure text.
        EXPECT_EQ(html.rfind(kHead + "<tr><td HEIGHT=25><font color=red>", 0), 0u) << html;
        EXPECT_NE(html.find(c.message), std::string::npos) << html;
        EXPECT_EQ(html.find("数据增加"), std::string::npos) << html;
    }
    // A workbook of captions only (the template) or of nothing at all has no lines to
    // store, and says so.
    const std::string nothing =
        row("<font color=red>导入文件中没有数据行（空文件或只有标题行的导入格式文件），没有导入任何"
            "数据。</font>");
    // A caption-only workbook and a workbook with no rows both store nothing and give the same
    // message.
    EXPECT_EQ(import(xmlWorkbook("captions.xml", {TextList(21, "列")})), kHead + nothing);
    EXPECT_EQ(import(xmlWorkbook("empty.xml", {})), kHead + nothing);
    EXPECT_EQ(value("select count(*) from B_CYFKB"), "0");
}

TEST_F(BatchImport, ValuesAndCaptionsAreEscapedInMessagesAndSql) {
    TextList captions(21, "列");
    captions[11] = "<合同>";
    TextList line = {"2014", "03", "默认账套", "工程款", "<b>公司", "", "", "", "", "", "",
                     "1&2",  "",   "",         "",       "",        "", "", "", "", ""};
    EXPECT_EQ(import(xmlWorkbook("escape.xml", {captions, line})),
              kHead + row("第2行 (收款方) 列数据不标准:<font color=red>&lt;b&gt;公司</font>") +
                  row("第2行 (&lt;合同&gt;) 列数据不能转换成数字:<font color=red>1&amp;2</font>"));

    // A quote in a text value is stored as it is.
    ASSERT_TRUE(session_->executeSql("insert into B_LB9 values ('O''Neil')"));
    line[4] = "O'Neil";
    line[11] = "";
    line[20] = "it's";
    // With the payee known and the amount cleared, the row is stored; the quotes in the payee and
    // the remark survive into the database.
    EXPECT_EQ(import(xmlWorkbook("quote.xml", {captions, line})), kHead + stored(1));
    EXPECT_EQ(value("select BZ from B_CYFKB where LB9='O''Neil'"), "it's");
}

TEST_F(BatchImport, PayeesAreAddedOnce) {
    QzFk bean(*session_, folder_.path());
    const FieldMap fields = {{"EFile_Path", fixture("payees.xls")}};
    // The two 丙公司 rows add one payee, so B_LB9 grows from 2 to 4 with 丁公司.
    EXPECT_TRUE(bean.insertPL2(fields));  // 丙公司 twice, 丁公司; 甲公司 exists
    EXPECT_EQ(value("select count(*) from B_LB9"), "4");
    EXPECT_EQ(value("select count(*) from B_LB9 where LB in ('丙公司','丁公司')"), "2");
    std::string why;
    // A second run has nothing new, answers false and explains why.
    EXPECT_FALSE(bean.insertPL2(fields, &why));
    EXPECT_EQ(why, "导入文件中的付（收）款方都已经存在，没有需要增加的。");
    for (const ResultTable& rows :
         {ResultTable{}, ResultTable{{"名称"}}, ResultTable{{"名称"}, {""}}}) {
        why.clear();
        EXPECT_FALSE(bean.insertPL2({{"EFile_Path", xmlWorkbook("none.xml", rows)}}, &why));
        EXPECT_EQ(why, "导入文件中没有付（收）款方（空文件或只有标题行），没有导入任何数据。")
            << rows.size();
    }
    EXPECT_FALSE(bean.insertPL2({{"EFile_Path", fixture("damaged.xls")}}));
    // A damaged workbook adds nothing, and the count stays at 4.
    EXPECT_EQ(value("select count(*) from B_LB9"), "4");

    EXPECT_TRUE(bean.insertPL2({{"EFile_Path", xmlWorkbook("p.xml", {{"名称"}, {"O'Neil"}})}}));
    EXPECT_EQ(value("select count(*) from B_LB9 where LB='O''Neil'"), "1");
}

}  // namespace
