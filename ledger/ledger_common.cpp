/*
 * Fills a ledger line's derived fields from its entered ones before an entry route writes it.
 */
#include "ledger/ledger_common.h"

#include "beans/xml_tree.h"
#include "ledger/period_lock.h"

void deriveEntryFields(SQLTools& session, FieldMap& fields) {
    XmlTree units(session, "dw");
    fields["DW1"] = units.parentText("2." + fieldOf(fields, "DW2"));
    // Cleared before deriveBalances, so QMYE is not derived from a typed SNYE outside month 00.
    if (fieldOf(fields, "LB6") != "00") fields["SNYE"].clear();
    deriveBalances(fields);
}
