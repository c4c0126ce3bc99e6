#pragma once
// Parameter blocks sent to the engine and the item lists it answers with.
#include <ibase.h>

#include <string>

namespace FBAL {

// Items with one-byte lengths (database and transaction parameter blocks, service
// attachment). Service requests use the two- and four-byte forms.
class ParameterBlock {
  public:
    ParameterBlock() = default;
    explicit ParameterBlock(char version) { bytes_ += version; }

    void addTag(char tag) { bytes_ += tag; }
    void addByte(char tag, unsigned char value) {  // one byte, no length
        bytes_ += tag;
        bytes_ += static_cast<char>(value);
    }
    void addText(char tag, const std::string& text);
    void addInteger(char tag, int value);                 // length 4, little-endian
    void addLongText(char tag, const std::string& text);  // two-byte length
    void addLongInteger(char tag, int value);             // no length, four bytes

    const char* data() const { return bytes_.data(); }
    short length() const { return static_cast<short>(bytes_.size()); }

  private:
    void addLittleEndian(unsigned value, int bytes);
    std::string bytes_;
};

// Walks an information answer: item byte, two-byte length, value.
class InfoReader {
  public:
    InfoReader(const char* buffer, size_t size) : cursor_(buffer), end_(buffer + size) {}
    bool next();
    int item() const { return item_; }
    int integer() const;
    // The items nested in the current item's value (a cluster such as isc_info_sql_records).
    InfoReader contents() const { return InfoReader(value_, static_cast<size_t>(length_)); }

  private:
    const char* cursor_;
    const char* end_;
    int item_ = 0;
    const char* value_ = nullptr;
    int length_ = 0;
};

// A little-endian integer of `bytes` bytes.
int littleEndian(const char* bytes, int length);

}  // namespace FBAL
