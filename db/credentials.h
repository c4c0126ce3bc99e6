#pragma once
// The account every attachment and service run of the program uses.

inline constexpr char kDatabaseUser[] = "SYSDBA";
inline constexpr char kDatabasePassword[] = "tulmarisk";
