#pragma once
// The first worksheet of a workbook as the readers find it, and the XML Spreadsheet
// 2003 writer that stands in for the spreadsheet application's "save as XML".
#include <cstddef>
#include <fstream>
#include <map>
#include <string>

namespace workbook {

// Cell kinds of XML Spreadsheet ("ss:Type" of a Data element).
enum class CellKind { String, Number, DateTime, Boolean, Error };

struct Cell {
    CellKind kind = CellKind::String;
    std::string text;  // UTF-8, already in the form the XML file carries
};

// The most characters a cell holds in the spreadsheet application.
constexpr std::size_t kMaxCellCharacters = 32767;
// The most bytes of text the cells of a sheet may hold together once read: a small file
// whose cells repeat one long text expands no further than this.
constexpr std::size_t kMaxExpandedBytes = 256u * 1024 * 1024;

// Cells with a value, by zero-based row and column; empty cells are absent.
struct Sheet {
    std::string name;  // UTF-8
    std::map<unsigned, std::map<unsigned, Cell>> rows;
    // Throws WorkbookError, naming the cell, when the text is longer than a cell may be or
    // the sheet grows beyond kMaxExpandedBytes.
    void set(unsigned row, unsigned column, CellKind kind, const std::string& text);

  private:
    std::size_t expandedBytes_ = 0;
};

// "C5" for zero-based row 4, column 2.
std::string cellName(unsigned row, unsigned column);
// "第5行第C列" (GBK), as messages name a cell.
std::string cellPlace(unsigned row, unsigned column);

// Kind of a file by its first bytes.
enum class FileKind { Xls, Xlsx, XmlSpreadsheet, Other };
FileKind detectFileKind(const std::string& path);

// An XML Spreadsheet 2003 workbook written row by row: every row with a value holds one
// cell per column (an empty one without data); empty rows are left out, the next row
// carrying ss:Index. Throws WorkbookError.
class XmlSpreadsheetWriter {
  public:
    XmlSpreadsheetWriter(const std::string& xmlPath, const std::string& sheetName, unsigned columns,
                         unsigned rowCount);
    // Rows in ascending order.
    void row(unsigned index, const std::map<unsigned, Cell>& cells);
    void finish();

  private:
    void write();
    std::string path_;
    std::ofstream out_;
    std::string text_;
    unsigned columns_;
    long long nextRow_ = 0;
};

// The first worksheet of a binary workbook; throws WorkbookError.
Sheet readXlsSheet(const std::string& path);
void writeXmlSpreadsheet(const Sheet& sheet, const std::string& xmlPath);
// The first worksheet of an .xlsx written as XML Spreadsheet, read and written row by row;
// throws WorkbookError.
void convertXlsxToXml(const std::string& path, const std::string& xmlPath);

// Numbers as the application writes them: shortest of up to 15 significant digits,
// no thousands separators, no needless zeros.
std::string numberText(double value);
// An ISO date-time "YYYY-MM-DDTHH:MM:SS.mmm" of a serial day number (1900 or 1904 system).
std::string serialDateText(double serial, bool system1904);

}  // namespace workbook
