/*
 * Converts between year-month-day and the day number stored in Date, using integer arithmetic over
 * 400-year eras of the proleptic Gregorian calendar. daysFromCivil gives days since the Unix
 * epoch, which the constructor shifts by kUnixEpochDay. civil() runs the inverse, and both the
 * accessors and the constructor's round-trip check rely on it.
 */
#include "db/fbal_date.h"

#include "db/fbal_exception.h"

namespace FBAL {
namespace {

constexpr int kFirstDay = Date::NoDate + 1;  // 0001-01-01
constexpr int kLastDay = 2958464;            // 9999-12-31
constexpr int kUnixEpochDay = 25568;         // 1970-01-01
constexpr int kIscDateOffset = 15019;        // ISC_DATE counts from 1858-11-17

// Days since 1970-01-01 of a proleptic Gregorian date.
int daysFromCivil(int year, int month, int day) {
    // Counting years from March puts the leap day last, so January and February belong to the
    // previous year. For 1970-01-01 this gives era 4, yearOfEra 369, dayOfYear 306, dayOfEra
    // 135080 and a result of 0.
    year -= month <= 2;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

// A range check alone lets through days such as the 31st of April. The date is therefore converted
// and back, and any mismatch (that day comes back as the 1st of May) stores NoDate and throws.
Date::Date(int year, int month, int day) {
    const bool plausible =
        year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
    if (plausible) {
        day_ = daysFromCivil(year, month, day) + kUnixEpochDay;
        const Civil back = civil();
        if (back.year == year && back.month == month && back.day == day) return;
    }
    day_ = NoDate;
    throw LogicException("Date::Date", "Out of range");
}

bool Date::IsValid() const {
    return day_ >= kFirstDay && day_ <= kLastDay;
}

Date::Civil Date::civil() const {
    // Undoes the shift to the epoch and moves day 0 to the start of a March-based era, mirroring
    // daysFromCivil.
    const int z = day_ - kUnixEpochDay + 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int dayOfEra = z - era * 146097;
    const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int mp = (5 * dayOfYear + 2) / 153;
    const int day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int month = mp < 10 ? mp + 3 : mp - 9;
    return {yearOfEra + era * 400 + (month <= 2), month, day};
}

int Date::Year() const {
    if (!IsValid()) throw LogicException("Date::Year", "Out of range");
    return civil().year;
}

int Date::Month() const {
    if (!IsValid()) throw LogicException("Date::Month", "Out of range");
    return civil().month;
}

int Date::Day() const {
    if (!IsValid()) throw LogicException("Date::Day", "Out of range");
    return civil().day;
}

Date Date::FromIsc(ISC_DATE value) {
    return Date(static_cast<int>(value) - kIscDateOffset);
}

}  // namespace FBAL
