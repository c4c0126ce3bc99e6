#pragma once
// Rules shared by every writer of ledger lines: the audit lock of a booking period
// and the balances derived from the entered amounts.
#include <string>

#include "db/text_types.h"

class SQLTools;
class WriteSteps;
enum class WriteOutcome;

// What a writer is told when another user's transaction on the same year was in its way.
extern const char kBusyYearMessage[];
// True when `outcome` committed; `refusal` becomes kBusyYearMessage when it was busy,
// else empty.
bool committedOrBusy(WriteOutcome outcome, std::string& refusal);

// The condition selecting the lines of one booking period (year, month, book, side).
std::string periodCondition(const std::string& year, const std::string& month,
                            const std::string& book, const std::string& side);
// True when the greatest SH of the period's lines is "是" (the period is audited); asked
// in a transaction of its own or inside the caller's.
bool isPeriodLocked(SQLTools& session, const std::string& year, const std::string& month,
                    const std::string& book, const std::string& side);
bool isPeriodLocked(WriteSteps& steps, const std::string& year, const std::string& month,
                    const std::string& book, const std::string& side);
// The same for the opening month "00" of a year, over every book and side.
bool isOpeningPeriodLocked(WriteSteps& steps, const std::string& year);
// The condition that the line under the alias `line` may be replaced or deleted: it carries
// no audit mark and its booking period is not audited.
std::string writableLineCondition(const std::string& line);

// QMYE = SNYE + XZYFK - XZFK; SFJE = XZFK, less the discount FKZL in percent when it
// is not 0. Computed exactly from the values the engine stores for the entered amounts
// (two decimals, half away from zero); the entered amounts stay as typed.
void deriveBalances(FieldMap& fields);
