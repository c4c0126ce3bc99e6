/*
 * Keeps one line of text in company.txt under the program folder, written with a closing newline
 * and read back as the file's first line; a missing file reads as empty.
 */
#include "report/company_line.h"

#include <fstream>
#include <sstream>

namespace {

std::string companyFile(const std::string& programFolder) {
    return programFolder + "/company.txt";
}

}  // namespace

std::string readCompanyLine(const std::string& programFolder) {
    std::ifstream in(companyFile(programFolder), std::ios::binary);
    std::string line;
    std::getline(in, line);
    return line;
}

bool saveCompanyLine(const std::string& programFolder, const std::string& line) {
    std::string text = line;
    // Breaks become blanks so that the reader, which stops at the first newline, gets the whole
    // line back.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    std::ofstream out(companyFile(programFolder), std::ios::binary | std::ios::trunc);
    out << text << '\n';
    out.close();
    return static_cast<bool>(out);
}
