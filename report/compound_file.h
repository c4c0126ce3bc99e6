#pragma once
// Streams of an OLE2 compound file (the container of a binary workbook).
#include <string>

namespace workbook {

// The bytes of the first stream named `name` (ASCII, compared without case) in the compound
// file `path`. False when the file holds no such stream; throws WorkbookError when the
// file is no compound file or its sector chains are broken.
bool readCompoundStream(const std::string& path, const std::string& name, std::string& bytes);

}  // namespace workbook
