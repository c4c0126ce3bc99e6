/*
 * Reads and writes a whole BLOB as one string through the client library's segment calls, within a
 * given attachment and transaction. Failures throw SQLException with the status vector. When the
 * segment loop fails, the blob handle is closed or cancelled before the throw.
 */
#include "db/fbal_blob.h"

#include <algorithm>

#include "db/fbal_client.h"
#include "db/fbal_exception.h"

namespace FBAL {
namespace {
// Segment lengths are unsigned short in the client calls, so 32768 fits both the read buffer and
// that type.
constexpr unsigned short kSegment = 32768;
}

std::string ReadBlob(isc_db_handle* db, isc_tr_handle* tr, ISC_QUAD id) {
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    gds().isc_open_blob2(status, db, tr, &blob, &id, 0, nullptr);
    ThrowOnError(status, "Blob::Read", "isc_open_blob2 failed");
    std::string text;
    char buffer[kSegment];
    for (;;) {
        unsigned short got = 0;
        gds().isc_get_segment(status, &blob, &got, kSegment, buffer);
        // isc_segment means the buffer received only part of a longer segment; its bytes are kept
        // and reading continues.
        const bool more = !Failed(status) || status[1] == isc_segment;
        if (!more) break;
        text.append(buffer, got);
    }
    // Only end-of-blob is a normal finish; any other status ends in the throw.
    if (status[1] != isc_segstr_eof) {
        // The error is built before isc_close_blob because that call overwrites `status`.
        SQLException error("Blob::Read", "isc_get_segment failed", status);
        gds().isc_close_blob(status, &blob);
        throw error;
    }
    gds().isc_close_blob(status, &blob);
    ThrowOnError(status, "Blob::Read", "isc_close_blob failed");
    return text;
}

ISC_QUAD WriteBlob(isc_db_handle* db, isc_tr_handle* tr, const std::string& text) {
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    gds().isc_create_blob2(status, db, tr, &blob, &id, 0, nullptr);
    ThrowOnError(status, "Blob::Write", "isc_create_blob2 failed");
    // Writes pieces of at most 16384 bytes, e.g. 40000 bytes as 16384, 16384 and 7232; empty text
    // writes no segment and gives an empty BLOB.
    for (size_t offset = 0; offset < text.size(); offset += kSegment / 2) {
        const size_t length = std::min<size_t>(kSegment / 2, text.size() - offset);
        gds().isc_put_segment(status, &blob, static_cast<unsigned short>(length),
                              text.data() + offset);
        if (Failed(status)) {
            SQLException error("Blob::Write", "isc_put_segment failed", status);
            // Cancelling discards the partly written blob instead of closing it.
            gds().isc_cancel_blob(status, &blob);
            throw error;
        }
    }
    gds().isc_close_blob(status, &blob);
    ThrowOnError(status, "Blob::Write", "isc_close_blob failed");
    return id;
}

}  // namespace FBAL
