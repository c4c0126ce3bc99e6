#pragma once
// A calendar date held as a day number: day 1 is 1900-01-01, 0001-01-01 is -693594.
#include <ibase.h>

namespace FBAL {

class Date {
  public:
    static constexpr int NoDate = -693595;  // one below the first valid day

    Date() = default;
    explicit Date(int dayNumber) : day_(dayNumber) {}
    Date(int year, int month, int day);  // throws LogicException for an invalid date

    int DayNumber() const { return day_; }
    bool IsValid() const;
    // Each throws LogicException "Out of range" for an invalid day number.
    int Year() const;
    int Month() const;
    int Day() const;

    static Date FromIsc(ISC_DATE value);

  private:
    struct Civil {
        int year, month, day;
    };
    Civil civil() const;
    int day_ = NoDate;
};

}  // namespace FBAL
