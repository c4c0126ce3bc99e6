#pragma once
// The record of a change to one ledger line: the line's stored fields are read before and
// after the change, in its transaction, and the fields that differ are recorded.
#include <string>

#include "db/text_types.h"

class WriteSteps;

class LineChange {
  public:
    // Reads the line `key` names as it is before the change; a new line (`existing` false)
    // has nothing to read.
    LineChange(WriteSteps& steps, const char* action, std::string key, bool existing = true);
    // Reads the line as the change left it and records what differs; true, so that it can
    // end the chain of steps of a change (a failed record throws).
    bool record();

  private:
    WriteSteps& steps_;
    const char* action_;
    std::string key_;
    TextList before_;
};
