#pragma once
// Pieces shared by the ledger's entry routes.
#include <string>

#include "db/text_types.h"

class SQLTools;

// The key of a line entered on the page: the values of every field, in ascending
// byte order of the field names, joined without separator and hashed.
std::string enteredLineKey(const FieldMap& fields);

// The fields derived on entry, in order: DW1 from the unit tree, SNYE kept only on
// the opening month "00", then QMYE and SFJE.
void deriveEntryFields(SQLTools& session, FieldMap& fields);
