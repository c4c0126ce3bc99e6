// Reading workbooks: .xls, .xlsx and XML Spreadsheet into rows of the first worksheet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "db/gbk.h"
#include "report/spreadsheet.h"

namespace {

namespace fs = std::filesystem;

// Builds the path from this source file's own location rather than the working directory, so the
// tests find the fixtures folder wherever they are run from; the result is a UTF-8 path.
std::string fixture(const std::string& name) {
    return (fs::path(__FILE__).parent_path().parent_path() / "fixtures" / name).string();
}

// GBK path of a file delivered beside the program (`name` is GBK).
std::string deliveredFile(const std::string& name) {
    // Goes up three folders from this source file to the program folder and converts only that
    // part to GBK; `name` is appended as it stands, because it is already GBK.
    return utf8ToGbk((fs::path(__FILE__).parent_path().parent_path().parent_path() / "program")
                         .string()) +
           "/" + name;
}

// Gives each test its own temporary directory, created on construction and deleted with its
// contents on destruction; the reader is handed path() as the place where it writes its 1.xml.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern = "/tmp/qz-workbook-XXXXXX";
        // A set, non-empty TMPDIR replaces /tmp as the base.
        if (const char* base = std::getenv("TMPDIR"); base && *base)
            pattern = std::string(base) + "/qz-workbook-XXXXXX";
        // mkdtemp fills in the XXXXXX of the buffer in place, so on success pattern holds the
        // created path; on failure path_ stays empty.
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // Errors are ignored so that the destructor never throws; an empty path_ removes nothing.
        fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    void write(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything reads it.
        std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        // Binary mode returns the bytes exactly as written, so GBK and UTF-8 contents can be
        // compared byte for byte.
        std::ifstream in(path_ + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    std::string path_;
};

// A fixture path as a page hands it over (GBK).
ResultTable readFixture(const std::string& name, const ScratchFolder& folder) {
    // The fixture path is converted to GBK first, because readWorkbookRows takes paths in the form
    // a page hands them over.
    return readWorkbookRows(utf8ToGbk(fixture(name)), folder.path());
}

// These are the expected rows of both types.xls and types.xlsx. Numbers come out as the shortest
// text, such as 0.1 rather than a long binary expansion. Dates come out as text with milliseconds,
// booleans as 1 or 0, and blanks around a text are trimmed.
const ResultTable kTypesRows = {
    {"文本", "整数", "小数", "十分之一", "日期", "布尔", "大数"},
    {"两边有空格", "1000", "1000.5", "0.1", "2014-03-07T00:00:00.000", "1", "1234567.25"},
    // Empty cells of a row with values are read as empty texts.
    {"A", "", "-3", "", "", "", "7"},
    {"B", "2", "3", "4", "2000-02-29T00:00:00.000", "0", "0"},
};

class BinaryWorkbook : public testing::TestWithParam<const char*> {};

TEST_P(BinaryWorkbook, RendersValuesAsTheSpreadsheetApplicationWritesThem) {
    ScratchFolder folder;
    EXPECT_EQ(readFixture(std::string("types.") + GetParam(), folder), kTypesRows);

    // 1.xml writes every cell of a row with values; empty ones carry no data.
    const std::string xml = folder.read("1.xml");
    // The count of 7 is the width of kTypesRows. Empty cells are written as bare <Cell />
    // elements. No ss:Index="3" may appear, so in row "A","","-3" the second cell is written out
    // rather than skipped by an index jump to the third.
    EXPECT_NE(xml.find("ss:ExpandedColumnCount=\"7\""), std::string::npos);
    EXPECT_NE(xml.find("<Cell />"), std::string::npos);
    EXPECT_EQ(xml.find("ss:Index=\"3\""), std::string::npos);
}

TEST_P(BinaryWorkbook, KeepsRowsWithAnEmptyCellAndDropsBlankRows) {
    ScratchFolder folder;
    const ResultTable rows = readFixture(std::string("ledger_good.") + GetParam(), folder);
    ASSERT_EQ(rows.size(), 5u);  // captions and four lines; the blank row is gone
    // Every kept row is padded to the 21 columns of the captions, the same count as the import
    // template's field list checked at the end of this file.
    for (const TextList& row : rows) EXPECT_EQ(row.size(), 21u);
    EXPECT_EQ(rows[0][4], "收(付)款方");
    EXPECT_EQ(rows[2][1], "05");      // a month typed as text stays text
    EXPECT_EQ(rows[2][4], "乙公司");  // blanks around it trimmed
    EXPECT_EQ(rows[3][15], "0.1");
    EXPECT_EQ(rows[3][19], "2014-03-07T00:00:00.000");
    EXPECT_EQ(rows[4][5], "");  // the project left empty
}

TEST_P(BinaryWorkbook, DamagedFileIsRefusedWithoutReadingAnEarlierXml) {
    ScratchFolder folder;
    // The 1.xml left here holds valid rows. If the damaged file were read by falling back to that
    // 1.xml, it would return rows instead of throwing.
    readFixture("payees.xls", folder);  // leaves a 1.xml with rows behind
    EXPECT_THROW(readFixture(std::string("damaged.") + GetParam(), folder), WorkbookError);
}

// The values that LibreOffice stored for formula cells, read from either format alike.
TEST_P(BinaryWorkbook, FormulaCellsGiveTheirStoredValues) {
    ScratchFolder folder;
    EXPECT_EQ(readFixture(std::string("formulas.") + GetParam(), folder),
              (ResultTable{
                  {"金额", "十分之一", "合计", "名称", "布尔", "日期"},
                  {"1000", "100", "1099", "甲公司", "1", "2014-03-07T00:00:00.000"},
                  {"5", "1.25", "1005", "", "0", "2000-02-29T12:00:00.000"},
              }));
}

// The two values make the two runs of every BinaryWorkbook test, named with the prefix Formats.
INSTANTIATE_TEST_SUITE_P(Formats, BinaryWorkbook, testing::Values("xls", "xlsx"));

// Cells beyond what a spreadsheet cell holds are refused, naming the cell and the limit,
// before the sheet is expanded.
TEST(WorkbookLimits, OverlongCellsAreRefusedNamingTheCell) {
    // Both messages are GBK literals, compared by bytes against what(); they name the row, the
    // column letter and the 32767 limit.
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"bomb.xlsx", "第1行第A列的内容超过 32767 个字符"},
        {"long_cell.xlsx", "第2行第C列的内容超过 32767 个字符"},
    };
    for (const auto& c : cases) {
        // A fresh folder per case keeps an earlier case's 1.xml from satisfying or spoiling the
        // check after the catch.
        ScratchFolder folder;
        try {
            readFixture(c.file, folder);
            ADD_FAILURE() << c.file << " was read";
        } catch (const WorkbookError& error) {
            // what() is GBK, so the failure message converts it to UTF-8 to keep the log readable.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.file << ": " << gbkToUtf8(error.what());
        }
        // No 1.xml may exist: the overlong cell has to be refused before the sheet is expanded
        // into it.
        EXPECT_FALSE(fs::exists(folder.path() + "/1.xml")) << c.file;
    }
}

TEST(XmlSpreadsheet, IsReadAsItStands) {
    ScratchFolder folder;
    const ResultTable rows = readFixture("xml_spreadsheet.xml", folder);
    const ResultTable expected = {
        {"甲", "乙", "丙", "丁", "戊"},
        // Blanks trimmed; a Cell without Data and a prefixed ss:Data give empty texts.
        {"左右空格", "", "1000.5", "", "2014-03-07T00:00:00.000"},
    };
    EXPECT_EQ(rows, expected);
    // For an XML Spreadsheet input, 1.xml must be a byte-for-byte copy of the source file, which
    // this lambda reads.
    EXPECT_EQ(folder.read("1.xml"), [] {
        std::ifstream in(fixture("xml_spreadsheet.xml"), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }());
}

// A file many times the reader's buffer: entities, sections and comments fall across its
// boundaries, and every row still reads whole.
TEST(XmlSpreadsheet, LargeFileIsReadRowByRow) {
    ScratchFolder folder;
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Workbook xmlns:ss=\"urn:x\"><Worksheet>"
        "<Table ss:ExpandedColumnCount=\"3\">";
    ResultTable expected;
    for (int i = 0; i < 6000; ++i) {
        const std::string n = std::to_string(i);
        // The literal 行 is GBK in this source while the XML is UTF-8, so it is converted before
        // going into the file.
        xml += "<Row><Cell><Data>" + gbkToUtf8("行") + n + "&amp;&#x4E00;</Data></Cell>" +
               "<Cell><Data><![CDATA[a<b " + n + "]]></Data></Cell><!-- " + n + " -->" +
               "<Cell ss:Index=\"3\"><Data><B>x</B>\r\n<I>" + n + "</I></Data></Cell></Row>";
        // Results are GBK. So the character that &#x4E00; references is written as its UTF-8 bytes
        // and converted, like every other expected value.
        expected.push_back({"行" + n + "&" + utf8ToGbk("\xE4\xB8\x80"), "a<b " + n, "x" + n});
    }
    xml += "</Table></Worksheet></Workbook>";
    folder.write("big.xml", xml);
    EXPECT_EQ(readWorkbookRows(utf8ToGbk(folder.path() + "/big.xml"), folder.path()), expected);
}

// The three cases show that the column count is read as a leading integer ("2x" gives 2) and that
// a row is kept only when its cell count equals that number. With 3, neither row matches; with the
// attribute absent, only the cell-less row does.
TEST(XmlSpreadsheet, ColumnCountIsReadLikeAtoi) {
    ScratchFolder folder;
    const std::string head =
        "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet><Table";
    const std::string body =
        "><Row><Cell><Data>a</Data></Cell><Cell><Data>b</Data></Cell></Row>"
        "<Row></Row></Table></Worksheet></Workbook>";
    struct Case {
        const char* attribute;
        ResultTable rows;
    } cases[] = {
        {" ss:ExpandedColumnCount=\"2x\"", {{"a", "b"}}},
        {" ss:ExpandedColumnCount=\"3\"", {}},
        {"", {{}}},  // absent: 0, so only the row without cells is kept
    };
    for (const Case& c : cases) {
        // The same file is overwritten for each case, so every read sees only its own attribute.
        folder.write("in.xml", head + c.attribute + body);
        EXPECT_EQ(readWorkbookRows(folder.path() + "/in.xml", folder.path()), c.rows)
            << c.attribute;
    }
}

TEST(WorkbookErrors, FilesThatAreNoReadableWorkbookAreRefused) {
    ScratchFolder folder;
    folder.write("noSheet.xml",
                 "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:"
                 "spreadsheet\"><Styles/></Workbook>");
    folder.write("other.xml", "<?xml version=\"1.0\"?><html><body/></html>");
    folder.write("broken.xml", "<?xml version=\"1.0\"?><Workbook><Worksheet>");
    folder.write("emptySheet.xml",
                 "<Workbook><Worksheet ss:Name=\"a\" xmlns:ss=\"x\"></Worksheet></Workbook>");
    // The paths cover a non-workbook .xls, damaged .xls and .xlsx files, a missing file, XML with
    // no worksheet, HTML, truncated XML and a worksheet with no Table. Each must throw
    // WorkbookError with a non-empty message.
    const std::string paths[] = {
        fixture("not_a_workbook.xls"),  fixture("damaged.xls"),
        fixture("damaged.xlsx"),        folder.path() + "/missing.xls",
        folder.path() + "/noSheet.xml", folder.path() + "/other.xml",
        folder.path() + "/broken.xml",  folder.path() + "/emptySheet.xml",
    };
    for (const std::string& path : paths) {
        try {
            readWorkbookRows(utf8ToGbk(path), folder.path());
            ADD_FAILURE() << "read " << path;
        } catch (const WorkbookError& error) {
            EXPECT_FALSE(std::string(error.what()).empty());
        }
    }
}

TEST(WorkbookPaths, PathFromAPageIsGbk) {
    ScratchFolder folder;
    // Literals are GBK: the page's path is GBK, the file system's UTF-8.
    const std::string gbkPath = utf8ToGbk(folder.path()) + "/导入文件/付款方.xlsx";
    const std::string fsPath = gbkToUtf8(gbkPath);
    fs::create_directory(fs::path(fsPath).parent_path());
    fs::copy_file(fixture("payees.xlsx"), fsPath);
    // Reading succeeds only if readWorkbookRows itself converts the GBK path back to the UTF-8
    // name on disk.
    const ResultTable rows = readWorkbookRows(gbkPath, folder.path());
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1], TextList{"甲公司"});
}

TEST(WorkbookFieldList, JoinsTheFirstKeptRow) {
    ScratchFolder folder;
    // An empty path gives an empty list, and no 1.xml is written.
    EXPECT_EQ(workbookFieldList("", folder.path()), "");
    EXPECT_FALSE(fs::exists(folder.path() + "/1.xml"));
    EXPECT_EQ(workbookFieldList(utf8ToGbk(fixture("types.xlsx")), folder.path()),
              "文本|整数|小数|十分之一|日期|布尔|大数");
    folder.write("none.xml",
                 "<Workbook><Worksheet><Table ss:ExpandedColumnCount=\"3\" xmlns:ss=\"x\">"
                 "<Row><Cell><Data>a</Data></Cell></Row></Table></Worksheet></Workbook>");
    // none.xml has one cell against a column count of 3, so no row is kept and the list is empty.
    EXPECT_EQ(workbookFieldList(folder.path() + "/none.xml", folder.path()), "");
}

TEST(ImportTemplates, CarryTheCaptionsInImportOrder) {
    ScratchFolder folder;
    // The delivered import templates must carry their captions in exactly this order, joined by
    // '|'.
    EXPECT_EQ(workbookFieldList(deliveredFile("付(收)明细_导入格式.xls"), folder.path()),
              "年份|月份|账套|科目二级|收(付)款方|项目名称|内部分类二级|类别一|类别二|类别三|"
              "类别四|合同金额|结算金额|上年结转|新增应付(收)款|新增已付(收)款|期末余额|"
              "付(收)款折扣(%)|实付(收)金额|付(收)款日期|备注");
    EXPECT_EQ(workbookFieldList(deliveredFile("付(收)款方_导入格式.xls"), folder.path()),
              "付(收)款方");
}

}  // namespace
