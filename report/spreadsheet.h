#pragma once
// Exchange with the spreadsheet application: export, opening, reading workbooks.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/text_types.h"

class SQLTools;

// Raised when a workbook cannot be read; what() is a message for the user (GBK).
struct WorkbookError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Opens a file visibly ($QZ_SPREADSHEET, else soffice --calc, else xdg-open), detached.
// False when nothing could be started. `path` is a file-system path (UTF-8).
bool openInSpreadsheet(const std::string& path);
// Opens a PDF file visibly ($QZ_PDF_VIEWER, else xdg-open), detached; false when nothing
// could be started.
bool openPdfFile(const std::string& path);
// Writes folder/1.htm from mb.htm and the query's rows, then opens it.
bool exportQueryToSpreadsheet(SQLTools& session, const std::string& query,
                              const std::string& folder);
// Writes the workbook as XML Spreadsheet 2003 at xmlPath. Throws WorkbookError.
void convertWorkbookToXml(const std::string& workbookPath, const std::string& xmlPath);
// Rows of the first worksheet with exactly ExpandedColumnCount cells. Throws WorkbookError.
// `path` is GBK as it comes from a page; folder is the program folder.
ResultTable readWorkbookRows(const std::string& path, const std::string& folder);
// Converts the workbook (`path` GBK, as from a page) into folder/1.xml; answers that path.
// Throws WorkbookError.
std::string workbookToXml(const std::string& path, const std::string& folder);
// The rows of an XML Spreadsheet file that readWorkbookRows keeps, handed to `onRow` one at
// a time as they are read (the row may be taken). Throws WorkbookError.
void forEachSpreadsheetRow(const std::string& xmlPath, const std::function<void(TextList&)>& onRow);
// First kept row joined by "|"; "" for an empty path or no rows.
std::string workbookFieldList(const std::string& path, const std::string& folder);

// Text files: read with line breaks dropped; written with one zero byte after the text.
std::string readTextFile(const std::string& path);
bool writeTextFile(const std::string& path, const std::string& text);
