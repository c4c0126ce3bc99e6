#pragma once
// The Firebird access layer: reference-counted objects over the client library.
#include "db/fbal_database.h"
#include "db/fbal_date.h"
#include "db/fbal_exception.h"
#include "db/fbal_service.h"
#include "db/fbal_statement.h"
#include "db/fbal_transaction.h"
