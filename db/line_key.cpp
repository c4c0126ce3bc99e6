/*
 * Makes ledger line keys from the GEN_QZ_DM sequence. ensureLineKeySequence creates the sequence
 * when it is missing. lineKeyOf formats a value as "DM-n" and fifteen zero-padded digits.
 * reserveLineKeys advances the sequence by a count in one step and builds the keys of the whole
 * range drawn.
 */
#include "db/line_key.h"

#include <cstdio>
#include <stdexcept>

#include "db/fbal.h"
#include "db/sql_tools.h"

namespace {

constexpr long long kLastKeyValue = 999999999999999LL;  // fifteen digits

}  // namespace

const char kLineKeySequenceDdl[] = "create sequence GEN_QZ_DM";

void ensureLineKeySequence(const FBAL::Database& database) {
    FBAL::Transaction transaction = FBAL::TransactionFactory(database);
    transaction->Start();
    FBAL::Statement statement = FBAL::StatementFactory(database, transaction);
    statement->Execute("select 1 from rdb$generators where rdb$generator_name='GEN_QZ_DM'");
    const bool present = statement->Fetch();
    statement->Close();
    if (!present) statement->Execute(kLineKeySequenceDdl);
    statement->Close();
    transaction->Commit();
}

std::string lineKeyOf(long long value) {
    if (value < 1 || value > kLastKeyValue)
        throw std::out_of_range("the line key sequence is outside its fifteen digits");
    char text[24];
    std::snprintf(text, sizeof text, "DM-n%015lld", value);
    return text;
}

std::string nextLineKeySql() {
    return "'DM-n'||lpad(gen_id(GEN_QZ_DM,1),15,'0')";
}

TextList reserveLineKeys(WriteSteps& steps, std::size_t count) {
    TextList keys;
    if (count == 0) return keys;
    const long long last = std::stoll(steps.value(
        "select gen_id(GEN_QZ_DM,cast(? as bigint)) from rdb$database", {std::to_string(count)}));
    keys.reserve(count);
    // gen_id answers the value after its step, so the range starts at last - count + 1: with last
    // 105 and count 3, the keys are made for 103, 104 and 105.
    for (long long value = last - static_cast<long long>(count) + 1; value <= last; ++value)
        keys.push_back(lineKeyOf(value));
    return keys;
}
