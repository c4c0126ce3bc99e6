#pragma once
// Conversions of one described value (XSQLVAR) into program values.
#include <ibase.h>

#include <string>

#include "db/fbal_date.h"

namespace FBAL {

int ColumnTypeNumber(const XSQLVAR& var);  // the SDT numbers
int ScaleOf(const XSQLVAR& var);           // decimals of a scaled numeric, else 0
bool IsNullValue(const XSQLVAR& var);

// Each throws WrongType when the column's kind cannot give the target.
double DoubleValue(const XSQLVAR& var);
int IntegerValue(const XSQLVAR& var);
Date DateValue(const XSQLVAR& var);
// Text of a text, numeric or date/time column (BLOBs are read by the statement).
std::string TextValue(const XSQLVAR& var);

}  // namespace FBAL
