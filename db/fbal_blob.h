#pragma once
// Whole-text reading and writing of BLOBs.
#include <ibase.h>

#include <string>

namespace FBAL {

std::string ReadBlob(isc_db_handle* db, isc_tr_handle* tr, ISC_QUAD id);
// Writes `text` as a new BLOB and answers its id.
ISC_QUAD WriteBlob(isc_db_handle* db, isc_tr_handle* tr, const std::string& text);

}  // namespace FBAL
