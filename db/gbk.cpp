#include "db/gbk.h"

#include <iconv.h>

#include <cerrno>

namespace {

// Converts with iconv; an input sequence that cannot be converted becomes "?".
std::string convert(const char* to, const char* from, const std::string& input,
                    size_t invalidStep) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return input;
    std::string out;
    out.reserve(input.size() * 3 / 2 + 8);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        if (rc != size_t(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ (no such character, or a broken sequence) and EINVAL (cut short).
        out += '?';
        size_t step = invalidStep;
        if (step == 0) {  // UTF-8 input: skip the whole character
            unsigned char lead = static_cast<unsigned char>(*in);
            step = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            for (size_t k = 1; k < step && k < inLeft; ++k)
                if ((static_cast<unsigned char>(in[k]) & 0xC0) != 0x80) step = k;
        } else {  // GBK input: a lead byte with its trail byte, else one byte
            unsigned char lead = static_cast<unsigned char>(*in);
            step = (lead >= 0x81 && lead <= 0xFE && inLeft >= 2) ? 2 : 1;
        }
        if (step > inLeft) step = inLeft;
        in += step;
        inLeft -= step;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

bool isAscii(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

std::string utf8ToGbk(const std::string& utf8) {
    if (isAscii(utf8)) return utf8;
    return convert("GBK", "UTF-8", utf8, 0);
}

std::string gbkToUtf8(const std::string& gbk) {
    if (isAscii(gbk)) return gbk;
    return convert("UTF-8", "GBK", gbk, 1);
}
