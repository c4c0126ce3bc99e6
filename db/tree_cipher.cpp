/*
 * Stores tree documents in a table column as letter pairs: each plain byte is XORed with the high
 * byte of a 16-bit running key, and the key then advances from the resulting cipher byte.
 * Deciphering walks the same key chain, so both directions start from kStartKey and advance in the
 * same order. The read and write helpers check the table name first.
 */
#include "db/tree_cipher.h"

#include <cstdint>

#include "db/sql_quote.h"
#include "db/sql_tools.h"

namespace {

constexpr std::uint16_t kStartKey = 6352;

// The key follows the cipher byte, in both directions.
std::uint16_t nextKey(std::uint16_t key, unsigned cipher) {
    // The cast wraps the product to 16 bits. The next key depends only on the cipher byte, which
    // the reader also has, so decipherTreeText can rebuild the same chain.
    return static_cast<std::uint16_t>(51067u - (cipher + key) * 59520u);
}

// Table names are pasted into SQL: only plain identifiers pass.
bool isIdentifier(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter && !(c >= '0' && c <= '9')) return false;
    }
    return true;
}

}  // namespace

std::string encipherTreeText(const std::string& plain) {
    std::string letters;
    letters.reserve(plain.size() * 2);
    std::uint16_t key = kStartKey;
    for (unsigned char byte : plain) {
        const unsigned cipher = (byte ^ (key >> 8)) & 0xffu;
        key = nextKey(key, cipher);
        // A cipher byte of 0..255 becomes two letters: 27 gives "BB" and 255 gives "JV", so the
        // first letter never passes 'J'.
        letters += static_cast<char>('A' + cipher / 26);
        letters += static_cast<char>('A' + cipher % 26);
    }
    return letters;
}

std::string decipherTreeText(const std::string& letters) {
    std::string plain;
    plain.reserve(letters.size() / 2);
    std::uint16_t key = kStartKey;
    // A trailing odd letter is ignored, and the 0xff mask keeps a pair of letters outside 'A'..'Z'
    // to one byte.
    for (size_t i = 0; i + 1 < letters.size(); i += 2) {
        const unsigned cipher =
            static_cast<unsigned>((letters[i] - 'A') * 26 + (letters[i + 1] - 'A')) & 0xffu;
        // The XOR uses the key before it advances, as encipherTreeText does; swapping the two
        // steps would corrupt every byte after the first.
        plain += static_cast<char>(cipher ^ (key >> 8));
        key = nextKey(key, cipher);
    }
    return plain;
}

std::string readTreeText(SQLTools& session, const std::string& table, const std::string& name) {
    if (!isIdentifier(table)) return {};
    const ResultTable rows =
        session.queryPrepared("select xml_str from " + table + " where filename=?", {name});
    // Row 0 is the header, so the value is in rows[1]; no matching file gives "".
    return rows.size() > 1 ? decipherTreeText(rows[1].at(0)) : std::string();
}

bool writeTreeText(SQLTools& session, const std::string& table, const std::string& name,
                   const std::string& text) {
    if (!isIdentifier(table)) return false;
    return session.executeWithBlob(
        "update " + table + " set xml_str=? where filename=" + sqlQuote(name),
        encipherTreeText(text));
}

void writeTreeText(WriteSteps& steps, const std::string& table, const std::string& name,
                   const std::string& text) {
    if (!isIdentifier(table)) throw std::invalid_argument("no table name: " + table);
    steps.executeRows("update " + table + " set xml_str=? where filename=?",
                      {{encipherTreeText(text), name}});
}
