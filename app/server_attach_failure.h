#pragma once
// Why the database on a server could not be attached, in words for the bookkeeper (GBK):
// which server, and whether it could not be reached, refused the login or refused the file.
#include <exception>
#include <string>

struct DatabaseLocation;

std::string serverAttachFailure(const DatabaseLocation& location, const std::exception& error);
