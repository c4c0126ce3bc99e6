#pragma once
// The parts of an Office Open XML workbook (.xlsx) that reading its first worksheet needs:
// where the sheet is, the shared strings, which cell styles show dates.
#include <zip.h>

#include <string>
#include <vector>

#include "report/spreadsheet.h"

namespace workbook {

// Where the parts of the first worksheet are and what they need to be read.
struct SheetParts {
    std::string name;  // of the worksheet
    std::string part;  // its part in the archive
    bool system1904 = false;
    std::vector<std::string> strings;
    std::vector<bool> dates;
};

// The parts of the first worksheet; throws WorkbookError when the archive holds no
// workbook or no sheet, or a part is damaged.
SheetParts sheetParts(zip_t* archive, const std::string& path);

// The error of a file that cannot be read as what it claims to be.
WorkbookError damaged(const std::string& path);

}  // namespace workbook
