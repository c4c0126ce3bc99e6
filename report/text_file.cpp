#include <fstream>
#include <string>

#include "report/spreadsheet.h"

std::string readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text;
    std::string line;
    while (std::getline(in, line)) {
        // Lines are joined without their breaks; a CR of a CR LF break goes with the break.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        text += line;
    }
    return text;
}

bool writeTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.put('\0');
    out.flush();
    return static_cast<bool>(out);
}
