#pragma once
// An XML reader that goes through a document event by event, holding only the current
// element's name and attributes or the current text: for sheets too large for a document
// tree. Texts come with entities and character references resolved and line ends as "\n";
// runs of white space between elements are left out, as the document parser does.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace workbook {

// Appends the character of code point `c` to `out` in UTF-8.
void appendUtf8(std::string& out, unsigned long c);

class XmlStream {
  public:
    // Fills the buffer with up to n bytes; 0 at the end of the document.
    using Source = std::function<size_t(char* buffer, size_t n)>;
    enum class Event { Start, End, Text, Done };

    explicit XmlStream(Source source) : source_(std::move(source)) {}

    // The next event; Done at the end, and on malformed markup (then failed() is true).
    Event next();
    const std::string& name() const { return name_; }  // of Start and End
    const std::string& text() const { return text_; }  // of Text
    // Value of an attribute of the last Start, by qualified name; "" when absent.
    std::string attribute(const std::string& qualifiedName) const;
    bool failed() const { return failed_; }

  private:
    bool fill();
    bool more(size_t n);  // at least n bytes after the position, or false at the end
    Event fail();
    Event readTag();
    bool skipPast(const char* terminator);

    Source source_;
    std::string buffer_;
    size_t at_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    bool pendingEnd_ = false;  // the last Start closed itself
    std::string name_, text_;
    std::vector<std::pair<std::string, std::string>> attributes_;
};

// Text with XML entities and character references resolved, line ends made "\n".
std::string decodeXmlText(const std::string& raw);

}  // namespace workbook
