#pragma once
// The statement of account as an A4 PDF through cairo and pango: the text is embedded
// and selectable, the table's header repeats on every page, and every page is numbered.
#include <string>

struct Statement;

// Writes the PDF at `pathUtf8`; false when the file could not be written.
bool writeStatementPdf(const Statement& statement, const std::string& pathUtf8);

// The file name of a statement: counterparty and period, characters unsafe in file names
// replaced by "_" (UTF-8).
std::string statementFileName(const Statement& statement);
