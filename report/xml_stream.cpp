/*
 * Pull parser over a byte Source: next() returns one Start, End, Text or Done event at a time.
 * buffer_ holds the unread input; fill() grows it in 64 KiB chunks, and next() drops consumed
 * bytes once more than a chunk has been used. Text runs and attribute values go through
 * decodeXmlText, while appendUtf8 also serves the binary workbook reader. Processing instructions,
 * comments and declarations are skipped, CDATA comes back raw, and a self-closing tag yields Start
 * and then End through pendingEnd_. Malformed markup sets failed_, after which each call returns
 * Done.
 */
#include "report/xml_stream.h"

#include <cstdlib>
#include <cstring>

namespace workbook {

namespace {

// Bytes asked of the source per fill, and the consumed amount past which next() trims the buffer.
constexpr size_t kChunk = 1 << 16;

// Only the four XML white-space characters; other control bytes count as text.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

// Length chosen by range: 0xE9 gives C3 A9, and 0x4E2D gives E4 B8 AD.
void appendUtf8(std::string& out, unsigned long c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// CR and CR LF both become LF. An ampersand is decoded only when a known name or a fully numeric
// reference runs up to the next semicolon. Otherwise the '&' is copied and scanning goes on after
// it: "&#x41;" gives "A", while "a & b;" and "&#65x;" keep their '&'.
std::string decodeXmlText(const std::string& raw) {
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r') {
            out += '\n';
            if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        } else if (c == '&') {
            const size_t semicolon = raw.find(';', i);
            const std::string entity = semicolon == std::string::npos
                                           ? std::string()
                                           : raw.substr(i + 1, semicolon - i - 1);
            if (entity == "lt")
                out += '<';
            else if (entity == "gt")
                out += '>';
            else if (entity == "amp")
                out += '&';
            else if (entity == "quot")
                out += '"';
            else if (entity == "apos")
                out += '\'';
            else if (entity.size() > 1 && entity[0] == '#') {
                const bool hex = entity[1] == 'x';
                char* end = nullptr;
                const unsigned long code =
                    std::strtoul(entity.c_str() + (hex ? 2 : 1), &end, hex ? 16 : 10);
                if (*end != '\0') {
                    out += c;
                    continue;
                }
                appendUtf8(out, code);
            } else {
                out += c;  // not an entity: kept as written
                continue;
            }
            // Moves onto the semicolon; the loop's ++i steps past it.
            i = semicolon;
        } else {
            out += c;
        }
    }
    return out;
}

// A zero return marks the end for good, so the source is never asked again.
bool XmlStream::fill() {
    if (ended_) return false;
    const size_t size = buffer_.size();
    buffer_.resize(size + kChunk);
    const size_t got = source_(&buffer_[size], kChunk);
    buffer_.resize(size + got);
    if (got == 0) ended_ = true;
    return got > 0;
}

bool XmlStream::more(size_t n) {
    while (buffer_.size() - at_ < n)
        if (!fill()) return false;
    return true;
}

// Sticky: next() checks failed_ before anything else.
XmlStream::Event XmlStream::fail() {
    failed_ = true;
    return Event::Done;
}

// When not found, it keeps only the last `length` bytes ahead of the next chunk, so a terminator
// split across two fills is still found. On success at_ points just past it.
bool XmlStream::skipPast(const char* terminator) {
    const size_t length = std::strlen(terminator);
    for (;;) {
        const size_t found = buffer_.find(terminator, at_);
        if (found != std::string::npos) {
            at_ = found + length;
            return true;
        }
        if (buffer_.size() - at_ > length) at_ = buffer_.size() - length;
        if (!fill()) return false;
    }
}

// Linear search over the last Start's attributes, by exact name including any prefix.
std::string XmlStream::attribute(const std::string& qualifiedName) const {
    for (const auto& [name, value] : attributes_)
        if (name == qualifiedName) return value;
    return std::string();
}

XmlStream::Event XmlStream::next() {
    if (failed_) return Event::Done;
    // The End of a self-closing tag; name_ still holds that tag's name.
    if (pendingEnd_) {
        pendingEnd_ = false;
        return Event::End;
    }
    // What was read before this event is done with (positions inside one event stay valid).
    if (at_ > kChunk) {
        buffer_.erase(0, at_);
        at_ = 0;
    }
    for (;;) {
        if (!more(1)) return Event::Done;
        if (buffer_[at_] != '<') {
            // A text run up to the next tag.
            std::string raw;
            for (;;) {
                const size_t lt = buffer_.find('<', at_);
                if (lt != std::string::npos) {
                    raw.append(buffer_, at_, lt - at_);
                    at_ = lt;
                    break;
                }
                raw.append(buffer_, at_, std::string::npos);
                at_ = buffer_.size();
                if (!fill()) break;
            }
            // A run of white space alone is skipped, so indentation never becomes an event. Any
            // other run is returned whole, surrounding spaces included.
            bool blank = true;
            for (char c : raw) blank = blank && isSpace(c);
            if (blank) continue;
            text_ = decodeXmlText(raw);
            return Event::Text;
        }
        if (!more(2)) return fail();
        const char second = buffer_[at_ + 1];
        if (second == '?') {
            if (!skipPast("?>")) return fail();
            continue;
        }
        if (second == '!') {
            // Nine bytes must be available to test for "<![CDATA["; a shorter remainder counts as
            // malformed.
            if (!more(9)) return fail();
            if (buffer_.compare(at_, 4, "<!--") == 0) {
                if (!skipPast("-->")) return fail();
                continue;
            }
            if (buffer_.compare(at_, 9, "<![CDATA[") == 0) {
                at_ += 9;
                const size_t start = at_;
                std::string raw;
                // `start` stays valid across fills because fill() only appends. The content is
                // returned undecoded, even when blank.
                for (;;) {
                    const size_t end = buffer_.find("]]>", at_);
                    if (end != std::string::npos) {
                        raw.append(buffer_, start, end - start);
                        at_ = end + 3;
                        break;
                    }
                    if (!fill()) return fail();
                }
                text_ = raw;
                return Event::Text;
            }
            if (!skipPast(">")) return fail();  // a document type declaration
            continue;
        }
        return readTag();
    }
}

// Scans to the first '>' outside quotes, fetching more input as needed, so a '>' inside an
// attribute value does not end the tag.
XmlStream::Event XmlStream::readTag() {
    // The whole tag, up to its ">" outside quoted attribute values.
    size_t end = at_ + 1;
    char quote = 0;
    for (;; ++end) {
        if (end >= buffer_.size()) {
            if (!fill()) return fail();
        }
        const char c = buffer_[end];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        }
    }
    const std::string tag = buffer_.substr(at_ + 1, end - at_ - 1);
    at_ = end + 1;
    // End tag: the name runs from after '/' to the first white space, and attributes_ keeps the
    // previous Start's values.
    if (!tag.empty() && tag[0] == '/') {
        size_t stop = 1;
        while (stop < tag.size() && !isSpace(tag[stop])) ++stop;
        name_ = tag.substr(1, stop - 1);
        return Event::End;
    }
    // A trailing '/' marks a self-closing tag and is left out of the attribute scan.
    const bool selfClosing = !tag.empty() && tag.back() == '/';
    const size_t length = selfClosing ? tag.size() - 1 : tag.size();
    size_t i = 0;
    while (i < length && !isSpace(tag[i])) ++i;
    name_ = tag.substr(0, i);
    if (name_.empty()) return fail();
    attributes_.clear();
    // Each attribute needs '=' and a quoted value inside the tag, with spaces allowed around '='.
    // Example: `c r = "A1"` gives name c and attribute r = A1.
    while (i < length) {
        while (i < length && isSpace(tag[i])) ++i;
        if (i >= length) break;
        const size_t equals = tag.find('=', i);
        if (equals == std::string::npos || equals >= length) return fail();
        std::string attributeName = tag.substr(i, equals - i);
        while (!attributeName.empty() && isSpace(attributeName.back())) attributeName.pop_back();
        size_t open = equals + 1;
        while (open < length && isSpace(tag[open])) ++open;
        if (open >= length || (tag[open] != '"' && tag[open] != '\'')) return fail();
        const size_t close = tag.find(tag[open], open + 1);
        if (close == std::string::npos || close >= length) return fail();
        attributes_.emplace_back(std::move(attributeName),
                                 decodeXmlText(tag.substr(open + 1, close - open - 1)));
        i = close + 1;
    }
    pendingEnd_ = selfClosing;
    return Event::Start;
}

}  // namespace workbook
