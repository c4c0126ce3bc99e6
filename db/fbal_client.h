#pragma once
// The Firebird client library, loaded at run time; every entry point resolved by name.
#include <ibase.h>

namespace FBAL {

#define FBAL_ENTRY_POINTS(X)       \
    X(isc_attach_database)         \
    X(isc_create_database)         \
    X(isc_detach_database)         \
    X(isc_drop_database)           \
    X(isc_database_info)           \
    X(isc_start_transaction)       \
    X(isc_commit_transaction)      \
    X(isc_commit_retaining)        \
    X(isc_rollback_transaction)    \
    X(isc_dsql_allocate_statement) \
    X(isc_dsql_prepare)            \
    X(isc_dsql_describe)           \
    X(isc_dsql_describe_bind)      \
    X(isc_dsql_sql_info)           \
    X(isc_dsql_execute)            \
    X(isc_dsql_execute2)           \
    X(isc_dsql_fetch)              \
    X(isc_dsql_free_statement)     \
    X(isc_create_blob2)            \
    X(isc_open_blob2)              \
    X(isc_get_segment)             \
    X(isc_put_segment)             \
    X(isc_close_blob)              \
    X(isc_cancel_blob)             \
    X(isc_service_attach)          \
    X(isc_service_detach)          \
    X(isc_service_start)           \
    X(isc_service_query)           \
    X(isc_sqlcode)                 \
    X(isc_sql_interprete)          \
    X(fb_interpret)

struct ClientLibrary {
#define FBAL_DECLARE_ENTRY(name) decltype(&::name) name = nullptr;
    FBAL_ENTRY_POINTS(FBAL_DECLARE_ENTRY)
#undef FBAL_DECLARE_ENTRY
};

// Loads the library on first use (once per process). Throws LogicException when the
// library or one of its entry points cannot be found.
const ClientLibrary& gds();

}  // namespace FBAL
