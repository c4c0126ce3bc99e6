/*
 * Turns one described engine value (XSQLVAR) into the program's numbers, dates and text, and maps
 * its type to the SDT numbers. Each converter checks the base type, with the nullable bit masked
 * off, and then reads the raw bytes; a kind that cannot give the target throws WrongType. Scaled
 * integers keep their decimals through ScaleOf, which DoubleValue and TextValue both use.
 */
#include "db/fbal_value.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "db/fbal_exception.h"
#include "db/fbal_statement.h"

namespace FBAL {
namespace {

const char kContext[] = "Statement::Get";

int baseType(const XSQLVAR& var) {
    return var.sqltype & ~1;
}

template <class T>
T read(const XSQLVAR& var) {
    T value;
    std::memcpy(&value, var.sqldata, sizeof value);
    return value;
}

bool isIntegerKind(int type) {
    return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64 || type == SQL_BOOLEAN;
}

ISC_INT64 rawInteger(const XSQLVAR& var) {
    switch (baseType(var)) {
        case SQL_SHORT:
            return read<ISC_SHORT>(var);
        case SQL_LONG:
            return read<ISC_LONG>(var);
        case SQL_INT64:
            return read<ISC_INT64>(var);
        default:
            // Only SQL_BOOLEAN reaches this branch, and it is stored in one byte.
            return read<unsigned char>(var);
    }
}

// The exact decimal text, written backwards into a buffer: no intermediate strings.
std::string scaledText(ISC_INT64 raw, int scale) {
    // Negating the unsigned value handles the most negative 64-bit number without signed overflow.
    unsigned long long magnitude =
        raw < 0 ? -static_cast<unsigned long long>(raw) : static_cast<unsigned long long>(raw);
    // The engine declares at most 18 decimals; the buffer holds 20 digits, up to 40 decimals.
    if (scale > 40) throw WrongType(kContext, "Scale out of range.");
    char buffer[64];
    char* end = buffer + sizeof buffer;
    char* p = end;
    int written = 0;
    const int point = scale > 0 ? scale : 0;
    // Example: raw -12345, scale 2 writes 5, 4, then the point, then 3, 2, 1, and the sign, giving
    // "-123.45". For raw 5, scale 2 the loop keeps writing zeros until past the point, giving
    // "0.05". A scale of 0 or below sets point to 0, so only the integer digits are written.
    do {
        if (point > 0 && written == point) *--p = '.';
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
        ++written;
    } while (magnitude > 0 || (point > 0 && written <= point));
    if (raw < 0) *--p = '-';
    return std::string(p, static_cast<size_t>(end - p));
}

std::string dateText(const Date& date) {
    // An invalid date becomes empty text.
    if (!date.IsValid()) return {};
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.Year(), date.Month(), date.Day());
    return buffer;
}

std::string timeText(ISC_TIME time) {
    // ISC_TIME counts in ISC_TIME_SECONDS_PRECISION units, so fractions of a second are dropped.
    // Example: 45296 seconds gives 12:34:56.
    const unsigned seconds = time / ISC_TIME_SECONDS_PRECISION;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return buffer;
}

}  // namespace

int ColumnTypeNumber(const XSQLVAR& var) {
    switch (baseType(var)) {
        case SQL_ARRAY:
            return sdArray;
        case SQL_BLOB:
            return sdBlob;
        case SQL_TYPE_DATE:
            return sdDate;
        case SQL_TYPE_TIME:
            return sdTime;
        case SQL_TIMESTAMP:
            return sdTimestamp;
        case SQL_TEXT:
        case SQL_VARYING:
            return sdString;
        case SQL_SHORT:
        // A boolean is reported as a smallint.
        case SQL_BOOLEAN:
            return sdSmallint;
        case SQL_LONG:
            return sdInteger;
        case SQL_INT64:
            return sdLargeint;
        case SQL_FLOAT:
            return sdFloat;
        // SQL_DOUBLE, SQL_D_FLOAT and any other base type are reported as double.
        default:
            return sdDouble;
    }
}

int ScaleOf(const XSQLVAR& var) {
    // The engine stores decimals as a negative sqlscale, so NUMERIC(9,2) with sqlscale -2 gives 2.
    // Non-integer kinds answer 0.
    return isIntegerKind(baseType(var)) ? -var.sqlscale : 0;
}

bool IsNullValue(const XSQLVAR& var) {
    // sqlind is read only when the nullable bit is set.
    return (var.sqltype & 1) && *var.sqlind < 0;
}

double DoubleValue(const XSQLVAR& var) {
    const int type = baseType(var);
    if (type == SQL_FLOAT) return read<float>(var);
    if (type == SQL_DOUBLE || type == SQL_D_FLOAT) return read<double>(var);
    if (!isIntegerKind(type)) throw WrongType(kContext, "Incompatible types.");
    double value = static_cast<double>(rawInteger(var));
    // Divides once per decimal: raw 12345 with scale 2 gives 123.45.
    for (int i = 0; i < ScaleOf(var); ++i) value /= 10.0;
    return value;
}

int IntegerValue(const XSQLVAR& var) {
    // Scaled numerics are refused, because an int would lose their decimals.
    if (!isIntegerKind(baseType(var)) || ScaleOf(var) != 0)
        throw WrongType(kContext, "Incompatible types.");
    const ISC_INT64 raw = rawInteger(var);
    if (raw < INT_MIN || raw > INT_MAX) throw WrongType(kContext, "Out of range.");
    return static_cast<int>(raw);
}

Date DateValue(const XSQLVAR& var) {
    const int type = baseType(var);
    if (type == SQL_TYPE_DATE) return Date::FromIsc(read<ISC_DATE>(var));
    if (type == SQL_TIMESTAMP) return Date::FromIsc(read<ISC_TIMESTAMP>(var).timestamp_date);
    throw WrongType(kContext, "Incompatible types.");
}

std::string TextValue(const XSQLVAR& var) {
    const int type = baseType(var);
    if (type == SQL_TEXT) return std::string(var.sqldata, static_cast<size_t>(var.sqllen));
    if (type == SQL_VARYING) {
        // A VARYING value begins with its 2-byte length, and the text follows it.
        const auto length = static_cast<unsigned short>(read<short>(var));
        return std::string(var.sqldata + sizeof(short), length);
    }
    if (isIntegerKind(type)) return scaledText(rawInteger(var), ScaleOf(var));
    if (type == SQL_FLOAT || type == SQL_DOUBLE || type == SQL_D_FLOAT) {
        char buffer[64];
        // %.15g gives up to 15 significant digits and drops trailing zeros.
        std::snprintf(buffer, sizeof buffer, "%.15g", DoubleValue(var));
        return buffer;
    }
    if (type == SQL_TYPE_DATE) return dateText(DateValue(var));
    if (type == SQL_TYPE_TIME) return timeText(read<ISC_TIME>(var));
    if (type == SQL_TIMESTAMP) {
        const auto stamp = read<ISC_TIMESTAMP>(var);
        return dateText(Date::FromIsc(stamp.timestamp_date)) + " " + timeText(stamp.timestamp_time);
    }
    throw WrongType(kContext, "Incompatible types.");
}

}  // namespace FBAL
