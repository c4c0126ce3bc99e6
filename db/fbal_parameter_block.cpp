/*
 * Encodes parameter blocks as tag, length and little-endian value bytes. It also decodes the
 * engine's item answers, which use the same two-byte little-endian lengths.
 */
#include "db/fbal_parameter_block.h"

namespace FBAL {

void ParameterBlock::addLittleEndian(unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i) bytes_ += static_cast<char>((value >> (8 * i)) & 0xff);
}

void ParameterBlock::addText(char tag, const std::string& text) {
    bytes_ += tag;
    // The length byte cannot exceed 255, so longer text is cut to 255 bytes and the byte still
    // matches what follows.
    bytes_ += static_cast<char>(text.size() > 255 ? 255 : text.size());
    bytes_.append(text, 0, 255);
}

void ParameterBlock::addInteger(char tag, int value) {
    bytes_ += tag;
    bytes_ += static_cast<char>(4);
    addLittleEndian(static_cast<unsigned>(value), 4);
}

void ParameterBlock::addLongText(char tag, const std::string& text) {
    bytes_ += tag;
    addLittleEndian(static_cast<unsigned>(text.size()), 2);
    bytes_ += text;
}

void ParameterBlock::addLongInteger(char tag, int value) {
    bytes_ += tag;
    addLittleEndian(static_cast<unsigned>(value), 4);
}

int littleEndian(const char* bytes, int length) {
    unsigned value = 0;
    for (int i = length - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    // Two-byte values are sign-extended, so bytes FF FF give -1, not 65535.
    if (length == 2) return static_cast<short>(value);
    return static_cast<int>(value);
}

bool InfoReader::next() {
    if (cursor_ >= end_) return false;
    item_ = static_cast<unsigned char>(*cursor_);
    // Stops at the end marker, at a truncated answer, or when fewer than three header bytes
    // remain, so a short buffer is never read past end_.
    if (item_ == isc_info_end || item_ == isc_info_truncated || cursor_ + 3 > end_) return false;
    length_ = littleEndian(cursor_ + 1, 2);
    value_ = cursor_ + 3;
    if (length_ < 0 || value_ + length_ > end_) return false;
    cursor_ = value_ + length_;
    return true;
}

int InfoReader::integer() const {
    return littleEndian(value_, length_ > 4 ? 4 : length_);
}

}  // namespace FBAL
