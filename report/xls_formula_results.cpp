/*
 * Recovers the cached results of formula cells from the BIFF8 workbook stream of a
 * compound-document .xls. readGlobals first scans the globals substream up to its EOF for the date
 * mode, the format index of each XF record, the custom FORMAT codes, and the offset of the first
 * BOUNDSHEET whose byte 5 is zero. readXlsFormulaResults then starts a RecordReader at that offset
 * and turns each FORMULA record into a FormulaResult. A text result is read from the STRING record
 * that must come next, through readCharacters, which may also take CONTINUE records from the same
 * reader. A cell whose value cannot be read raises WorkbookError naming it.
 */
#include "report/xls_formula_results.h"

#include <cstdint>
#include <cstring>
#include <map>

#include "db/gbk.h"
#include "report/compound_file.h"
#include "report/number_format.h"
#include "report/spreadsheet.h"
#include "report/xml_stream.h"

namespace workbook {

namespace {

enum : uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kContinue = 0x003C,
    kBoundSheet = 0x0085,
    kXf = 0x00E0,
    kString = 0x0207,
    kFormat = 0x041E,
    kBof = 0x0809,
};

// Little-endian 16-bit read; the caller must already have checked that two bytes exist at `at`.
uint16_t u16(const std::string& bytes, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Low half first: bytes 01 02 03 04 give 0x04030201.
uint32_t u32(const std::string& bytes, size_t at) {
    return u16(bytes, at) | (static_cast<uint32_t>(u16(bytes, at + 2)) << 16);
}

// One record's type and a copy of its payload, without the 4-byte header.
struct Record {
    uint16_t type = 0;
    std::string data;
};

// Records of a BIFF stream from `at`, one after the other.
class RecordReader {
  public:
    RecordReader(const std::string& stream, size_t at) : stream_(stream), at_(at) {}
    // Each record is a 4-byte header (type, then payload length) and its payload. A header or
    // payload that runs past the stream's end returns false and leaves the position where it was,
    // so a truncated stream reads as if it ended there. Example: at_ 100 with length 10 moves on
    // to 114.
    bool next(Record& record) {
        if (at_ + 4 > stream_.size()) return false;
        record.type = u16(stream_, at_);
        const size_t length = u16(stream_, at_ + 2);
        if (at_ + 4 + length > stream_.size()) return false;
        record.data.assign(stream_, at_ + 4, length);
        at_ += 4 + length;
        return true;
    }
    // The record after the current one, without moving on.
    uint16_t peekType() const { return at_ + 2 <= stream_.size() ? u16(stream_, at_) : 0; }

  private:
    // Held by reference, so the stream must outlive the reader.
    const std::string& stream_;
    size_t at_;
};

// A BIFF8 unicode string of `count` characters at `at` of `data`, continued in CONTINUE
// records (each starting with its own flags byte) when it runs past the record's end.
bool readCharacters(std::string data, size_t at, size_t count, RecordReader& records,
                    std::string& text) {
    // `data` is a copy, so it can be swapped for a CONTINUE payload without touching the caller's
    // record. With no bytes left, only an empty string succeeds, and no flags byte is read.
    if (at >= data.size()) return count == 0;
    uint8_t flags = static_cast<uint8_t>(data[at++]);
    if (flags & 0x08) at += 2;  // rich text: run count
    if (flags & 0x04) at += 4;  // far-east phonetic block size
    // `read` counts 16-bit units, as `count` does, so a surrogate pair uses up two of them.
    for (size_t read = 0; read < count;) {
        // Only a CONTINUE record directly after the current one may carry the rest. Its first byte
        // restates the flags, so the character width can change between records.
        if (at >= data.size()) {
            Record more;
            if (records.peekType() != kContinue || !records.next(more) || more.data.empty())
                return false;
            data = std::move(more.data);
            flags = static_cast<uint8_t>(data[0]);
            at = 1;
        }
        if (flags & 0x01) {
            if (at + 2 > data.size()) return false;
            uint32_t c = u16(data, at);
            at += 2;
            // The pair is joined only when the low half lies in the same record and within
            // `count`. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // Otherwise the lone unit goes to appendUtf8 as it is.
            if (c >= 0xD800 && c <= 0xDBFF && read + 1 < count && at + 2 <= data.size()) {
                const uint32_t low = u16(data, at);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    at += 2;
                    ++read;
                }
            }
            appendUtf8(text, c);
        } else {
            appendUtf8(text, static_cast<unsigned char>(data[at++]));  // compressed: Latin-1
        }
        ++read;
    }
    return true;
}

// Maps the error byte of a result to its displayed text; any code not listed reads as #VALUE!.
const char* errorText(uint8_t code) {
    switch (code) {
        case 0x00:
            return "#NULL!";
        case 0x07:
            return "#DIV/0!";
        case 0x0F:
            return "#VALUE!";
        case 0x17:
            return "#REF!";
        case 0x1D:
            return "#NAME?";
        case 0x24:
            return "#NUM!";
        case 0x2A:
            return "#N/A";
        default:
            return "#VALUE!";
    }
}

// What the workbook globals say about formats: which cell styles show dates, the date
// system, and where the first worksheet starts.
struct Globals {
    // Indexed in XF record order, which is the style index that each FORMULA record carries.
    std::vector<bool> dateStyles;
    bool system1904 = false;
    // Stream offset of the first worksheet's BOF, taken from BOUNDSHEET.
    size_t firstSheet = 0;
    bool hasSheet = false;
};

// XF format indices are resolved after the loop, so every FORMAT record is known whatever their
// order. A custom code overrides the builtin table for the same index.
Globals readGlobals(const std::string& stream) {
    Globals globals;
    std::map<int, bool> customDates;
    std::vector<int> styleFormats;
    RecordReader records(stream, 0);
    Record record;
    while (records.next(record) && record.type != kEof) {
        const std::string& d = record.data;
        if (record.type == kBoundSheet && d.size() >= 6 && !globals.hasSheet &&
            static_cast<uint8_t>(d[5]) == 0) {
            globals.firstSheet = u32(d, 0);
            globals.hasSheet = true;
        } else if (record.type == kDateMode && d.size() >= 2) {
            globals.system1904 = u16(d, 0) == 1;
        } else if (record.type == kXf && d.size() >= 4) {
            styleFormats.push_back(u16(d, 2));
        } else if (record.type == kFormat && d.size() >= 5) {
            // FORMAT holds the index at 0, the character count at 2 and the string from 4. The
            // reader placed at the stream's end offers no CONTINUE records, so a code that runs
            // past its record fails and is left out.
            std::string code;
            RecordReader none(stream, stream.size());
            if (readCharacters(d, 4, u16(d, 2), none, code))
                customDates[u16(d, 0)] = isDateFormatCode(code);
        }
    }
    for (int format : styleFormats) {
        auto custom = customDates.find(format);
        globals.dateStyles.push_back(custom != customDates.end() ? custom->second
                                                                 : isBuiltinDateFormat(format));
    }
    return globals;
}

// Error for a formula cell whose result cannot be used, placed by cellPlace.
WorkbookError unreadable(unsigned row, unsigned column) {
    return WorkbookError(cellPlace(row, column) +
                         "的公式结果无法读取，不能导入（请在表格程序中重新计算并保存）。");
}

}  // namespace

// Takes the "Workbook" stream, or "Book" when there is none. A file holding neither yields no
// results rather than an error. Only the first worksheet's substream is read, from its BOF to its
// EOF.
std::vector<FormulaResult> readXlsFormulaResults(const std::string& path) {
    std::string stream;
    if (!readCompoundStream(path, "Workbook", stream) && !readCompoundStream(path, "Book", stream))
        return {};
    const Globals globals = readGlobals(stream);
    std::vector<FormulaResult> results;
    if (!globals.hasSheet) return results;

    RecordReader records(stream, globals.firstSheet);
    Record record;
    // The substream must open with a BOF long enough for its version word, or no results come
    // back.
    if (!records.next(record) || record.type != kBof || record.data.size() < 2) return results;
    // Older formats store texts in a code page of their own: their formulas are refused.
    const bool biff8 = u16(record.data, 0) == 0x0600;
    while (records.next(record) && record.type != kEof) {
        if (record.type != kFormula) continue;
        const std::string& d = record.data;
        // Fourteen bytes cover row, column, style index and the 8-byte result at 6.
        if (d.size() < 14) throw WorkbookError("导入文件已损坏，无法读取：" + utf8ToGbk(path));
        FormulaResult result;
        result.row = u16(d, 0);
        result.column = u16(d, 2);
        // Thrown only after row and column are read, so the error can name the cell.
        if (!biff8) throw unreadable(result.row, result.column);
        const size_t style = u16(d, 4);
        // When bytes 12-13 are not 0xFFFF, the eight bytes at 6 are a double. memcpy avoids an
        // unaligned read.
        if (u16(d, 12) != 0xFFFF) {
            double number;
            std::memcpy(&number, d.data() + 6, sizeof number);
            // A style index beyond the XF list counts as not a date.
            const bool date = style < globals.dateStyles.size() && globals.dateStyles[style];
            result.kind = date ? CellKind::DateTime : CellKind::Number;
            result.text = date ? serialDateText(number, globals.system1904) : numberText(number);
        } else {
            // Byte 6 gives the kind of value, and byte 8 holds a boolean or an error code.
            switch (static_cast<uint8_t>(d[6])) {
                // The kind stays String. The STRING record holds its count at 0 and characters
                // from 2, and any CONTINUE records are consumed from `records` too, so the main
                // loop does not see them.
                case 0: {  // a text, in the STRING record that follows
                    Record text;
                    if (records.peekType() != kString || !records.next(text) ||
                        text.data.size() < 2 ||
                        !readCharacters(text.data, 2, u16(text.data, 0), records, result.text))
                        throw unreadable(result.row, result.column);
                    break;
                }
                case 1:
                    result.kind = CellKind::Boolean;
                    result.text = d[8] ? "1" : "0";
                    break;
                case 2:
                    result.kind = CellKind::Error;
                    result.text = errorText(static_cast<uint8_t>(d[8]));
                    break;
                // Kind String with empty text, as FormulaResult defines for an empty text.
                case 3:  // an empty text
                    break;
                default:
                    throw unreadable(result.row, result.column);
            }
        }
        results.push_back(std::move(result));
    }
    return results;
}

}  // namespace workbook
