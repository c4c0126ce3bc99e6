#pragma once
// A result grid too large to lay out whole: its columns, widths, row count and totals come
// from one grouped statement of the engine; its rows are rendered on demand, a block at a
// time, in the order of the result. The groups of a summary are read once, in order, and
// kept (up to kMostKeptGroups), so that measuring and showing them is one pass.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/text_types.h"
#include "report/grid_cells.h"

class SQLTools;

// The parts of a result's statement: "select COLUMNS from TABLE where WHERE [group by
// GROUPBY] order by ORDERBY".
struct GridQuery {
    std::string dictionaryTable;  // captions and types
    std::string columnList;       // the columns' names when they are not plain names
    std::string columns;
    std::string table;
    std::string where;
    std::string groupBy;
    std::string orderBy;
    // A column naming each row (detail lines): the result's keys are read once, in order,
    // and a block of rows is fetched by its keys. Without one (groups), a block is fetched
    // by its row numbers.
    std::string key;
    // The key is a whole number of a table without an index on it: a block is fetched by the
    // range of its keys (one pass over the table) rather than by the list of them.
    bool keyIsNumber = false;
};

class PagedGrid {
  public:
    static constexpr size_t kMostKeptGroups = 100000;

    // Counts, sums and measures the result; null when the engine refuses the statement.
    // Groups beyond `mostKeptGroups` are not kept but grouped again for each block.
    static std::unique_ptr<PagedGrid> open(SQLTools& session, const GridQuery& query,
                                           size_t mostKeptGroups = kMostKeptGroups);

    size_t rowCount() const { return rowCount_; }
    // Whether every row is held (a summary of up to kMostKeptGroups groups).
    bool keepsEveryRow() const { return groupsKept_; }
    // The whole grid of the held rows, as a small result is shown; only when keepsEveryRow.
    std::string wholeGrid() const;
    // The grid without data rows: row count, header, a body as tall as every row and the
    // totals row, for the page script to fill. `id` names the grid in block requests.
    std::string shell(int id) const;
    // The data rows numbered `from` to `from + count - 1` (fewer at the end).
    std::string rows(SQLTools& session, size_t from, size_t count) const;

  private:
    explicit PagedGrid(GridQuery query) : query_(std::move(query)) {}
    std::string fromWhere() const { return "from " + query_.table + " where " + query_.where; }
    std::string aggregates(const TextList& expressions) const;
    void takeMeasures(const TextList& row);
    bool measure(SQLTools& session);
    bool readGroups(SQLTools& session, size_t mostKept);
    void measureGroup(const TextList& row);
    bool readKeys(SQLTools& session);
    std::string blockCondition(size_t from, size_t end) const;
    ResultTable keyedRows(SQLTools& session, size_t from, size_t end) const;
    ResultTable numberedRows(SQLTools& session, size_t from, size_t end) const;
    std::string key(size_t index) const;
    std::string colgroup() const;
    long tableWidth() const;

    GridQuery query_;
    std::vector<GridColumn> columns_;
    std::vector<GridColumn> unmeasured_;  // as gridColumns made them, for the whole grid
    ResultTable groups_;                  // header, then every group in order while kept
    bool groupsKept_ = false;
    std::vector<double> sums_;
    TextList openings_;
    size_t rowCount_ = 0;
    std::string keys_;               // every row's key, one after the other
    std::vector<uint32_t> keyEnds_;  // where each key ends in keys_
};
