#pragma once
// The Firebird access layer: reference-counted objects over the client library.
//
// Its surface is what the program and its tools use, plus what the tests try against the
// engine (tests/db/fbal_*_test.cpp): attachment with a role and a character set, the four
// isolations, wait or no wait, read-only access, commit and commit-retaining, statements
// with parameters and blobs, the service manager's backup and restore. Options nothing uses
// and nothing tests stay out (the transaction flags for limbo, auto-commit and no auto-undo
// among them): an option comes in together with its first user or its test.
#include "db/fbal_database.h"
#include "db/fbal_date.h"
#include "db/fbal_exception.h"
#include "db/fbal_service.h"
#include "db/fbal_statement.h"
#include "db/fbal_transaction.h"
