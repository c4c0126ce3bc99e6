#pragma once
// The log page's view of the record of changes (qz_log.htm): the records that match its
// filters, newest first, as a grid (a paged grid when there are many).
#include <string>

#include "db/text_types.h"

class SQLTools;
class PagedGrids;

// Filters: CZRQ1 and CZRQ2 the first and last day (yyyy-mm-dd, either may be empty), CZYH the
// user, CZLX the action code, CZDM the beginning of the key. The grid's HTML (element
// "main"); false with `message` set when a filter is not valid.
bool changeLogGrid(SQLTools& session, const FieldMap& filters, PagedGrids* grids, std::string& html,
                   std::string& message);

// The filter lists: the action select (inner HTML of "czlxDiv") and the user select, of
// every user that has an account or a record ("czyhDiv").
std::string changeActionSelect();
std::string changeUserSelect(SQLTools& session);
