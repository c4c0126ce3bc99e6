#pragma once
// The pieces every result grid shares: a column's caption, type and width, the shown text
// of a cell by its column type, the widths in pixels, a data row and a total.
#include <map>
#include <string>
#include <vector>

#include "db/text_types.h"

struct GridColumn {
    std::string name;
    std::string caption;
    std::string type;
    long width = 0;       // bytes first, pixels after widthsToPixels
    bool amount = false;  // of type "num"
    bool summed = false;  // an amount column that is totalled (every one but FKZL)
};

// Columns named `names` with captions and types of the dictionary maps; each starts as wide
// as "i." + its caption, in bytes.
std::vector<GridColumn> gridColumns(const TextList& names,
                                    const std::map<std::string, std::string>& captions,
                                    const std::map<std::string, std::string>& types);

// A non-empty cell of `bytes` bytes widens its column to it, and to at least 8.
void widenByCell(GridColumn& column, long bytes);

// Widths in bytes to pixels: seven a byte; a grid narrower than 720 is stretched to 680.
void widthsToPixels(std::vector<GridColumn>& columns);

// The shown text of a cell: an amount grouped by thousands (blank when zero), a text after
// a blank, a date centred, an empty cell blank; nothing for an unknown type.
void appendShownCell(std::string& out, const std::string& cell, const std::string& type);

// The amount a cell adds to its column's sum.
double cellAmount(const std::string& cell);

// One data row, number `index` counted from 0: striped, clickable, every cell carrying ln.
// `openings` are the cells' attributes after ln (cellOpenings).
void appendGridRow(std::string& out, size_t index, const TextList& row,
                   const std::vector<GridColumn>& columns, const TextList& openings);
TextList cellOpenings(const std::vector<GridColumn>& columns);

// The shown total of a sum: blank when zero, else grouped by thousands.
std::string totalText(double sum);
