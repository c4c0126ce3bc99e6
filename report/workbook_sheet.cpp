// The cells of a worksheet as read, within the bounds of a real spreadsheet.
#include "report/workbook_sheet.h"

#include <string>

#include "report/spreadsheet.h"

namespace workbook {

namespace {

// Characters of UTF-8 text: every byte that does not continue a sequence.
std::size_t characters(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

std::string cellName(unsigned row, unsigned column) {
    std::string letters;
    for (unsigned long n = static_cast<unsigned long>(column) + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters + std::to_string(static_cast<unsigned long>(row) + 1);
}

std::string cellPlace(unsigned row, unsigned column) {
    const std::string name = cellName(row, column);
    const std::size_t digits = name.find_first_of("0123456789");
    return "第" + name.substr(digits) + "行第" + name.substr(0, digits) + "列";
}

void Sheet::set(unsigned row, unsigned column, CellKind kind, const std::string& text) {
    if (kind == CellKind::String && text.empty()) return;  // an empty text is an empty cell
    if (text.size() > kMaxCellCharacters && characters(text) > kMaxCellCharacters)
        throw WorkbookError(cellPlace(row, column) +
                            "的内容超过 32767 个字符（单元格的上限），不能导入。");
    expandedBytes_ += text.size();
    if (expandedBytes_ > kMaxExpandedBytes)
        throw WorkbookError("工作表的内容展开后超过 256 MB（读到" + cellPlace(row, column) +
                            "），不能导入。");
    rows[row][column] = Cell{kind, text};
}

}  // namespace workbook
