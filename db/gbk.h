#pragma once
// Conversion at the edges of the program: inside, every text is GBK.
#include <string>

// UTF-8 to GBK; a character that GBK cannot hold becomes "?".
std::string utf8ToGbk(const std::string& utf8);
// GBK to UTF-8; an invalid byte sequence becomes "?".
std::string gbkToUtf8(const std::string& gbk);
