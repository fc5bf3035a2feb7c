#pragma once
// A SQL script run as a task of a TTaskRunner: each statement, once done, is a
// message line and a step of the progress (statements done of all). The first
// failing statement fails the task with its DatabaseException.
#include "platform/TaskRunner.h"

#include <string>

namespace tarnwick {

class TConnection;

// The connection is not owned and must outlive the task.
TTaskRunner::TTask SqlScriptTask(TConnection& connection, std::string sql);

} // namespace tarnwick
