/*
 * Escapes the five HTML-special characters of a string, appending to a given buffer or returning a
 * new string.
 */
#include "db/html_escape.h"

void appendHtmlEscaped(std::string& out, const std::string& value) {
    for (char c : value) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                // The numeric form is used for the apostrophe.
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
}

std::string htmlEscape(const std::string& value) {
    std::string out;
    // Eight extra bytes cover a few escapes before the string must grow.
    out.reserve(value.size() + 8);
    appendHtmlEscaped(out, value);
    return out;
}
