#pragma once
// Pieces shared by the ledger's entry routes.
#include <string>

#include "db/text_types.h"

class SQLTools;

// The fields derived on entry, in order: DW1 from the unit tree, SNYE kept only on
// the opening month "00", then QMYE and SFJE.
void deriveEntryFields(SQLTools& session, FieldMap& fields);
