#pragma once
#include <string>

// MD5 digest (RFC 1321) of the bytes, as 32 lower-case hexadecimal digits.
std::string md5Hex(const std::string& bytes);
// "DM-" + the 16 digits from position 8 of the digest: the key of a ledger line.
std::string ledgerLineKey(const std::string& keyText);
