#pragma once
#include <string>

// MD5 digest (RFC 1321) of the bytes, as 32 lower-case hexadecimal digits.
std::string md5Hex(const std::string& bytes);
// "DM" + level + the 16 digits from position 8 of the digest, upper-cased, of the path
// text "1.应付|2.工程款|": the key of a tree node.
std::string treeNodeKey(const std::string& pathText, int level);
