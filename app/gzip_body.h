#pragma once
// Large answers travel gzip-compressed to browsers that accept it: a block of grid rows is
// mostly repeated markup and shrinks about tenfold, and the browser reads it that much sooner.
#include <string>

// `text` in the gzip format at the fastest level; empty when compression fails.
std::string gzipped(const std::string& text);
