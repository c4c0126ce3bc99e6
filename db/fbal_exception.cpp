/*
 * Builds the layer's exceptions and the log text they carry. The base constructor caps the message
 * and writes the header, context and message lines. SQLException then reads the engine's status
 * vector for the SQL code, the first engine code, all engine codes and the engine's own message
 * lines, and appends them. ThrowOnError is the single check the rest of the layer runs after each
 * client call.
 */
#include "db/fbal_exception.h"

#include "db/fbal_client.h"

namespace FBAL {
namespace {

// Longer messages are cut, so a 2000-character message keeps only its first 1023 characters.
constexpr size_t kMessageLimit = 1023;

std::string sqlCodeText(int sqlCode) {
    // Zero-filled, so that an empty string comes back, rather than stray bytes, when the engine
    // writes nothing.
    char buffer[512] = {};
    gds().isc_sql_interprete(static_cast<short>(sqlCode), buffer, sizeof buffer);
    return buffer;
}

// Every line of the engine's description of the status vector, each ended by a line feed.
std::string engineMessageLines(const ISC_STATUS* status) {
    std::string lines;
    const ISC_STATUS* cursor = status;
    char buffer[1024];
    // fb_interpret moves cursor past each message it formats and returns 0 once the vector is used
    // up.
    while (gds().fb_interpret(buffer, sizeof buffer, &cursor) > 0) {
        lines += buffer;
        lines += '\n';
    }
    return lines;
}

// The engine codes of the status vector: each error argument after its cluster's first.
std::vector<int> engineCodesOf(const ISC_STATUS* status) {
    std::vector<int> codes;
    for (const ISC_STATUS* item = status; *item != isc_arg_end;) {
        const ISC_STATUS kind = item[0];
        if (kind == isc_arg_gds) codes.push_back(static_cast<int>(item[1]));
        // Every argument is a kind and one value, except the counted text (length, pointer).
        item += kind == isc_arg_cstring ? 3 : 2;
    }
    return codes;
}

}  // namespace

Exception::Exception(const std::string& header, const std::string& context,
                     const std::string& message)
    : context_(context), message_(message.substr(0, kMessageLimit)) {
    fullText_ = "*** FBAL::" + header + " ***\n";
    if (!context_.empty()) fullText_ += "Context: " + context_ + "\n";
    if (!message_.empty()) fullText_ += "Message: " + message_ + "\n";
    fullText_ += "\n";
}

LogicException::LogicException(const std::string& context, const std::string& message)
    : Exception("LogicException", context, message) {}

LogicException::LogicException(const std::string& header, const std::string& context,
                               const std::string& message)
    : Exception(header, context, message) {}

WrongType::WrongType(const std::string& context, const std::string& message)
    : LogicException("WrongType", context, message) {}

SQLException::SQLException(const std::string& context, const std::string& message,
                           const ISC_STATUS* status)
    : Exception("SQLException", context, message) {
    sqlCode_ = static_cast<int>(gds().isc_sqlcode(status));
    // Failed already requires status[0] to be isc_arg_gds, so status[1] is the first error code of
    // the vector.
    engineCode_ = static_cast<int>(status[1]);
    engineCodes_ = engineCodesOf(status);
    if (sqlCode_ != -999) {
        fullText_ += "SQL Message : " + std::to_string(sqlCode_) + "\n";
        fullText_ += sqlCodeText(sqlCode_) + "\n\n";
    }
    fullText_ += "Engine Code    : " + std::to_string(engineCode_) + "\n";
    fullText_ += "Engine Message :\n";
    fullText_ += engineMessageLines(status);
}

// Scans every engine code, not only the first, so a conflict code anywhere in the vector counts.
bool SQLException::IsConflict() const {
    for (int code : engineCodes_) {
        switch (code) {
            case isc_lock_conflict:
            case isc_update_conflict:
            case isc_deadlock:
            case isc_lock_timeout:
                return true;
            default:
                break;
        }
    }
    return false;
}

void ThrowOnError(const ISC_STATUS* status, const std::string& context,
                  const std::string& message) {
    if (Failed(status)) throw SQLException(context, message, status);
}

}  // namespace FBAL
