#pragma once
// The values that a binary workbook (BIFF8) stores for its formula cells, which the
// cell reader of the library leaves empty.
#include <string>
#include <vector>

#include "report/workbook_sheet.h"

namespace workbook {

struct FormulaResult {
    unsigned row = 0, column = 0;  // zero-based
    CellKind kind = CellKind::String;
    std::string text;  // UTF-8, in the form the XML file carries; empty for an empty text
};

// The stored result of every formula cell of the first worksheet of the .xls at `path`.
// Throws WorkbookError, naming the cell, when a formula's value cannot be read.
std::vector<FormulaResult> readXlsFormulaResults(const std::string& path);

}  // namespace workbook
