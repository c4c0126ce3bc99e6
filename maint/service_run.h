#pragma once
// One task of the service manager of the session's engine (the embedded one, or the
// server's), with its failure written to the session's log.
#include <functional>
#include <string>
#include <vector>

#include "db/fbal_service.h"

class SQLTools;

// Runs `task` on a new service attachment of the session's location and waits for it;
// false when it could not start or reported an error (logged under `title`). `output`
// receives the task's output lines, or the text of the error that refused it.
bool runService(SQLTools& session, const std::string& title,
                const std::function<void(FBAL::IService&)>& task, std::vector<std::string>& output);
