/*
 * Numbers each kept grid from one upward. Beyond kKept grids, the lowest numbers, which are the
 * oldest, are dropped first.
 */
#include "report/paged_grids.h"

std::string PagedGrids::keep(std::unique_ptr<PagedGrid> grid) {
    const int id = ++last_;
    std::string shell = grid->shell(id);
    grids_[id] = std::move(grid);
    while (grids_.size() > kKept) grids_.erase(grids_.begin());
    return shell;
}

const PagedGrid* PagedGrids::find(int id) const {
    auto it = grids_.find(id);
    return it == grids_.end() ? nullptr : it->second.get();
}
