#pragma once
// A loaded convert session (one file or a set of files) run as a task of a
// TTaskRunner: the report lines go to the log file (none when its name is
// empty) and to the observer as messages, the converted records of the item
// in progress to the observer's progress, and the run's outcome to
// TaskFinished. A stop request ends the item in progress at its next record.
#include "platform/TaskRunner.h"

#include <string>

namespace tarnwick {

class TConvertSession;

// The session is not owned and must outlive the task.
TTaskRunner::TTask SessionRunTask(TConvertSession& session, std::string logFile);

} // namespace tarnwick
