#pragma once
// Encoded form of the stored tree documents: a byte cipher written as letter pairs.
#include <string>

class SQLTools;
class WriteSteps;

std::string encipherTreeText(const std::string& plain);
std::string decipherTreeText(const std::string& letters);

// select xml_str from `table` where filename=`name`, deciphered ("" when missing).
std::string readTreeText(SQLTools& session, const std::string& table, const std::string& name);
// Enciphers and stores `text` as a BLOB parameter in a transaction of its own.
bool writeTreeText(SQLTools& session, const std::string& table, const std::string& name,
                   const std::string& text);
// The same as a step of the caller's transaction; the engine's refusal throws.
void writeTreeText(WriteSteps& steps, const std::string& table, const std::string& name,
                   const std::string& text);
