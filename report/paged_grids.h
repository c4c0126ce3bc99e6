#pragma once
// The paged grids the pages are showing, by number: a page asks for blocks of rows of the
// grid it was given. Only the latest few are kept; an older page must run its query again.
#include <map>
#include <memory>
#include <string>

#include "report/paged_grid.h"

class PagedGrids {
  public:
    static constexpr size_t kKept = 4;

    // Keeps `grid` under a new number and answers its shell.
    std::string keep(std::unique_ptr<PagedGrid> grid);
    // The grid of that number; null when it is not (or no longer) kept.
    const PagedGrid* find(int id) const;

  private:
    std::map<int, std::unique_ptr<PagedGrid>> grids_;
    int last_ = 0;
};
