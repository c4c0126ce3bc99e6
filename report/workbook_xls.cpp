// First worksheet of a binary workbook (.xls, BIFF in an OLE2 file) through libfreexl.
#include <freexl.h>

#include <string>

#include "db/gbk.h"
#include "report/spreadsheet.h"
#include "report/workbook_sheet.h"
#include "report/xls_formula_results.h"

namespace workbook {

namespace {

// Owns the library handle, so every throw below still closes the workbook; handle_ stays null when
// opening fails, and then nothing is closed.
class XlsHandle {
  public:
    ~XlsHandle() {
        if (handle_) freexl_close(handle_);
    }
    const void* handle_ = nullptr;
};

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS" as an ISO date-time.
std::string isoDateTime(unsigned char type, const std::string& text) {
    // The library gives dates as text. A date alone gets midnight. A time alone gets 1899-12-31,
    // the date serialDateText gives a serial below 1 in the 1900 system, so both readers agree.
    if (type == FREEXL_CELL_DATE) return text + "T00:00:00.000";
    if (type == FREEXL_CELL_TIME) return "1899-12-31T" + text + ".000";
    std::string iso = text;
    // "YYYY-MM-DD HH:MM:SS" becomes "YYYY-MM-DDTHH:MM:SS.000"; text without a space at that place
    // only gains the milliseconds.
    if (iso.size() > 10 && iso[10] == ' ') iso[10] = 'T';
    return iso + ".000";
}

}  // namespace

Sheet readXlsSheet(const std::string& path) {
    XlsHandle xls;
    const int opened = freexl_open(path.c_str(), &xls.handle_);
    if (opened != FREEXL_OK) {
        // The library's code for a missing workbook is told apart from every other open failure;
        // both messages carry the path in GBK.
        if (opened == FREEXL_BIFF_WORKBOOK_NOT_FOUND)
            throw WorkbookError("导入文件不是 Excel 工作簿：" + utf8ToGbk(path));
        throw WorkbookError("导入文件已损坏，无法读取：" + utf8ToGbk(path));
    }
    unsigned int sheets = 0;
    if (freexl_get_info(xls.handle_, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        throw WorkbookError("导入文件中没有工作表：" + utf8ToGbk(path));
    // A failed query leaves password at 0 and the read goes on; only a reported protection stops
    // it.
    unsigned int password = 0;
    if (freexl_get_info(xls.handle_, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password == FREEXL_BIFF_OBFUSCATED)
        throw WorkbookError("导入文件设有密码，无法读取：" + utf8ToGbk(path));
    // Index 0 makes the first worksheet the one the cell reads below refer to.
    if (freexl_select_active_worksheet(xls.handle_, 0) != FREEXL_OK)
        throw WorkbookError("导入文件中没有工作表：" + utf8ToGbk(path));

    Sheet sheet;
    const char* name = nullptr;
    if (freexl_get_worksheet_name(xls.handle_, 0, &name) == FREEXL_OK && name) sheet.name = name;
    unsigned int rows = 0;
    unsigned short columns = 0;
    // rows and columns are counts, so the loops visit every cell from the first to the last used
    // one, empty cells included.
    if (freexl_worksheet_dimensions(xls.handle_, &rows, &columns) != FREEXL_OK)
        throw WorkbookError("导入文件已损坏，无法读取：" + utf8ToGbk(path));
    for (unsigned int row = 0; row < rows; ++row) {
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(xls.handle_, row, column, &value) != FREEXL_OK)
                throw WorkbookError("导入文件已损坏，无法读取：" + utf8ToGbk(path));
            switch (value.type) {
                case FREEXL_CELL_INT:
                    // Integers keep their exact digits. Doubles go through numberText, so 2.5
                    // stays "2.5" and 3.0 becomes "3".
                    sheet.set(row, column, CellKind::Number, std::to_string(value.value.int_value));
                    break;
                case FREEXL_CELL_DOUBLE:
                    sheet.set(row, column, CellKind::Number, numberText(value.value.double_value));
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    if (value.value.text_value)
                        sheet.set(row, column, CellKind::String, value.value.text_value);
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (value.value.text_value)
                        sheet.set(row, column, CellKind::DateTime,
                                  isoDateTime(value.type, value.value.text_value));
                    break;
                default:  // FREEXL_CELL_NULL: an empty cell
                    break;
            }
        }
    }
    // The library leaves formula cells empty; their stored values are read from the records.
    for (const FormulaResult& formula : readXlsFormulaResults(path))
        sheet.set(formula.row, formula.column, formula.kind, formula.text);
    // The formula values are set after the cell loop, so they take the place of anything the loop
    // put at the same cell; set may throw on either pass when a cell or the sheet grows too large.
    return sheet;
}

}  // namespace workbook
