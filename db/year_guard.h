#pragma once
// Guards of the ledger's years. Every transaction that writes ledger lines of a year (entry,
// audit, import, carry-forward) first claims the guard of that year: an update of its row
// in B_NDSD. Writers of one year therefore take turns, and each sees what the one before
// it committed: a line never lands in a month that was audited meanwhile, and the
// carry-forward sums a year nobody is writing. Queries claim nothing and wait for nobody.
// A year's row is one of a fixed number of slots; years that share a slot take turns too.
#include <string>

#include "db/fbal_database.h"
#include "db/text_types.h"

class WriteSteps;

// The table of the guards and how many slots it holds.
extern const char kYearGuardDdl[];
constexpr int kYearGuardSlots = 64;

// Creates the table and its slots in the attached database unless they are there.
void ensureYearGuards(const FBAL::Database& database);

// The slot of a year: a year that is a number takes its value, any other text a digest.
int yearGuardSlot(const std::string& year);

// Claims the guards of `years` inside the caller's transaction, in ascending slot order
// so that two writers never wait for each other in a circle. Throws the conflict when
// another writer holds one beyond the lock timeout (the transaction then ends as busy).
void claimYearGuards(WriteSteps& steps, const TextList& years);
