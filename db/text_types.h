#pragma once
// Shapes shared by the whole program. Every text is GBK bytes.
#include <map>
#include <string>
#include <vector>

// Field name -> field value, ordered bytewise (form fields of a page, a spreadsheet row).
using FieldMap = std::map<std::string, std::string>;
// An ordered list of texts.
using TextList = std::vector<std::string>;
// Row 0 is the header row, data rows follow in the order the engine delivered them.
using ResultTable = std::vector<TextList>;

// The text with its Latin letters upper-cased; GBK bytes above 0x7F are left alone.
inline std::string asciiUpperCased(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Value of `key` in `fields`, or the empty text when absent.
inline std::string fieldOf(const FieldMap& fields, const std::string& key) {
    auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
}
