#pragma once
// A large, realistic ledger in a fresh delivered database, for measuring.
#include <string>

#include "db/text_types.h"

struct LedgerShape {
    long lines = 1000000;
    int firstYear = 2013;
    int years = 3;
    int books = 3;
    int counterparties = 5000;
    int projects = 200;
};

struct GeneratedLedger {
    TextList years, books, counterparties, projects;
    TextList payableAccounts, receivableAccounts;  // level-2 account names per side
    TextList units;                                // level-2 unit names
};

// Creates folder/qz.fdb and fills lists, trees and ledger lines. Prints progress.
GeneratedLedger generateLedger(const std::string& folder, const LedgerShape& shape);

// Writes an XML Spreadsheet 2003 workbook of `rows` ledger rows in the import layout.
void writeImportWorkbook(const std::string& path, const GeneratedLedger& ledger, int year,
                         int rows);
