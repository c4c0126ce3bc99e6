#pragma once
// Keys of ledger lines: "DM-n" and fifteen decimal digits of a value of the sequence
// GEN_QZ_DM. Keys made from a digest before ("DM-" and sixteen lower-case hexadecimal
// digits) never hold an "n", so a new key never equals one of them.
#include <cstddef>
#include <string>

#include "db/fbal_database.h"
#include "db/text_types.h"

class WriteSteps;

// The statement that creates the sequence.
extern const char kLineKeySequenceDdl[];
// Creates the sequence in the attached database unless it is there (an older file).
void ensureLineKeySequence(const FBAL::Database& database);

// The key of sequence value `value`; throws std::out_of_range outside 1 .. 10^15 - 1.
std::string lineKeyOf(long long value);
// An SQL expression that draws the next key from the sequence each time it is evaluated.
std::string nextLineKeySql();
// Draws `count` keys with one step of the sequence, inside the caller's transaction.
TextList reserveLineKeys(WriteSteps& steps, std::size_t count);
