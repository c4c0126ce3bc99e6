#pragma once
// Names for the generated lists as a bookkeeper's lists hold them: GBK text of 2 to 12
// characters built from common words, some with a place in brackets, every name distinct.
#include <random>

#include "db/text_types.h"

// Counterparties: "华信建设工程有限公司", "恒泰（苏州）物流有限公司", "宏远商行", ...
TextList companyNames(std::mt19937& random, int count);
// Projects: "滨江花园二期", "锦绣大厦装饰工程", ...
TextList projectNames(std::mt19937& random, int count);
// Characters of a GBK text whose characters are all two bytes.
std::size_t gbkCharacterCount(const std::string& text);
