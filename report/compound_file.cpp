/*
 * Reads one named stream out of an OLE2 compound file held wholly in memory. The constructor
 * checks the signature and the sector sizes. It builds the FAT from the header's list and any
 * DIFAT sectors, then the mini FAT, and joins the directory's chain. stream then finds a matching
 * directory entry. It joins that entry's FAT chain, or, for a stream smaller than the cutoff, its
 * mini chain inside the root entry's container. Any sector out of range or chain too long throws
 * WorkbookError naming the path.
 */
#include "report/compound_file.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "db/gbk.h"
#include "report/spreadsheet.h"

namespace workbook {

namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kNoStream = 0xFFFFFFFF;

uint32_t u32(const std::string& bytes, size_t at) {
    // Past the end this yields kNoStream, which is not below kEndOfChain, so a chain walk stops
    // there instead of reading beyond the bytes.
    if (at + 4 > bytes.size()) return kNoStream;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t u16(const std::string& bytes, size_t at) {
    if (at + 2 > bytes.size()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

class CompoundFile {
  public:
    CompoundFile(std::string file, const std::string& path) : file_(std::move(file)), path_(path) {
        static const unsigned char magic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        if (file_.size() < 512 || std::memcmp(file_.data(), magic, 8) != 0) throw broken();
        sectorShift_ = u16(file_, 0x1E);
        miniShift_ = u16(file_, 0x20);
        // Only 512- or 4096-byte sectors and 64-byte mini sectors are accepted; these shifts feed
        // every offset computed below.
        if ((sectorShift_ != 9 && sectorShift_ != 12) || miniShift_ != 6) throw broken();
        miniCutoff_ = u32(file_, 0x38);
        readFat();
        // The directory is joined in full before any lookup, which then scans it in 128-byte
        // entries.
        directory_ = chain(fat_, u32(file_, 0x30), sectorSize(),
                           [this](uint32_t s) { return sectorOffset(s); });
    }

    bool stream(const std::string& name, std::string& bytes) {
        for (size_t entry = 0; entry * 128 + 128 <= directory_.size(); ++entry) {
            const size_t at = entry * 128;
            // Entries whose type byte is not 2 (a stream) are passed over, as are streams of
            // another name.
            if (directory_[at + 0x42] != 2 || !nameIs(at, name)) continue;
            const uint32_t start = u32(directory_, at + 0x74);
            const uint32_t size = u32(directory_, at + 0x78);
            // Example: a 100-byte stream below the cutoff takes two 64-byte mini sectors, 128
            // bytes, which are trimmed to 100 below.
            bytes = size < miniCutoff_ ? miniStream(start)
                                       : chain(fat_, start, sectorSize(),
                                               [this](uint32_t s) { return sectorOffset(s); });
            // The joined sectors must cover the size the entry states; the resize then drops the
            // last sector's padding.
            if (bytes.size() < size) throw broken();
            bytes.resize(size);
            return true;
        }
        return false;
    }

  private:
    WorkbookError broken() const {
        return WorkbookError("导入文件已损坏，无法读取：" + utf8ToGbk(path_));
    }
    size_t sectorSize() const { return size_t(1) << sectorShift_; }
    size_t sectorOffset(uint32_t sector) const {
        // The header fills the place of sector -1, so sector 0 begins one sector in: at 512 with
        // shift 9, at 4096 with shift 12.
        const size_t at = (static_cast<size_t>(sector) + 1) << sectorShift_;
        if (at + sectorSize() > file_.size()) throw broken();
        return at;
    }

    void readFat() {
        std::vector<uint32_t> fatSectors;
        // The header lists the first 109 FAT sectors from 0x4C; 0x4C + 109 × 4 is 512, the
        // header's end.
        for (size_t i = 0; i < 109; ++i) fatSectors.push_back(u32(file_, 0x4C + 4 * i));
        uint32_t difat = u32(file_, 0x44);
        for (size_t guard = 0; difat < kEndOfChain; ++guard) {
            // Bounds the DIFAT walk by the file's sector count, so a chain of DIFAT sectors that
            // loops throws.
            if (guard > file_.size() / sectorSize()) throw broken();
            const size_t at = sectorOffset(difat);
            // Each DIFAT sector holds FAT sector numbers in all but its last slot, which links to
            // the next DIFAT sector.
            for (size_t i = 0; i + 1 < sectorSize() / 4; ++i)
                fatSectors.push_back(u32(file_, at + 4 * i));
            difat = u32(file_, at + sectorSize() - 4);
        }
        const uint32_t count = u32(file_, 0x2C);
        // Only as many listed sectors as the count at 0x2C are read, and never more than were
        // listed.
        for (uint32_t i = 0; i < count && i < fatSectors.size(); ++i) {
            const size_t at = sectorOffset(fatSectors[i]);
            for (size_t k = 0; k < sectorSize() / 4; ++k) fat_.push_back(u32(file_, at + 4 * k));
        }
        // An end marker or kNoStream as the mini FAT's start gives no bytes, and so an empty mini
        // FAT.
        std::string miniFatBytes = chain(fat_, u32(file_, 0x3C), sectorSize(),
                                         [this](uint32_t s) { return sectorOffset(s); });
        for (size_t k = 0; k + 4 <= miniFatBytes.size(); k += 4)
            miniFat_.push_back(u32(miniFatBytes, k));
    }

    // The sectors of a chain, joined; `offset` gives where a sector's bytes are.
    template <class Offset>
    std::string chain(const std::vector<uint32_t>& table, uint32_t start, size_t size,
                      Offset offset) const {
        std::string bytes;
        for (uint32_t sector = start; sector < kEndOfChain;) {
            // A sector number outside the table throws, and so do joined bytes beyond twice the
            // file, which ends a chain that loops.
            if (sector >= table.size() || bytes.size() > file_.size() * 2) throw broken();
            bytes.append(file_, offset(sector), size);
            sector = table[sector];
        }
        return bytes;
    }

    std::string miniStream(uint32_t start) {
        if (miniContainer_.empty()) {
            // The mini streams live in the root entry's chain: the first directory entry, start at
            // 0x74. It is joined once, on first use.
            const uint32_t rootStart = u32(directory_, 0x74);
            miniContainer_ = chain(fat_, rootStart, sectorSize(),
                                   [this](uint32_t s) { return sectorOffset(s); });
        }
        std::string bytes;
        const size_t miniSize = size_t(1) << miniShift_;
        for (uint32_t sector = start; sector < kEndOfChain;) {
            // Mini sector n starts n × 64 bytes into that container.
            const size_t at = static_cast<size_t>(sector) * miniSize;
            if (sector >= miniFat_.size() || at + miniSize > miniContainer_.size() ||
                bytes.size() > miniContainer_.size())
                throw broken();
            bytes.append(miniContainer_, at, miniSize);
            sector = miniFat_[sector];
        }
        return bytes;
    }

    bool nameIs(size_t at, const std::string& name) const {
        const size_t length = u16(directory_, at + 0x40);  // bytes, with the closing zero
        // Names are UTF-16 with the closing zero counted in the length, so a four-letter name
        // needs 10.
        if (length != (name.size() + 1) * 2) return false;
        for (size_t i = 0; i < name.size(); ++i) {
            const uint16_t c = u16(directory_, at + 2 * i);
            // Only ASCII units can match, and case is ignored on both sides.
            if (c > 0x7F || std::tolower(c) != std::tolower(static_cast<unsigned char>(name[i])))
                return false;
        }
        return true;
    }

    std::string file_;
    std::string path_;
    unsigned sectorShift_ = 9, miniShift_ = 6;
    uint32_t miniCutoff_ = 4096;
    std::vector<uint32_t> fat_, miniFat_;
    std::string directory_, miniContainer_;
};

}  // namespace

bool readCompoundStream(const std::string& path, const std::string& name, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw WorkbookError("无法打开导入文件：" + utf8ToGbk(path));
    // The whole file is read into memory before any parsing.
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CompoundFile compound(std::move(file), path);
    return compound.stream(name, bytes);
}

}  // namespace workbook
