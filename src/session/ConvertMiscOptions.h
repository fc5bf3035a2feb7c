#pragma once
// The two small option groups a session owns itself: the error limit and log
// file of a run, and the window of rows to load.
#include "session/DataConvertModel.h"

#include <string>

namespace tarnwick {

class TConvertMiscOptions : public TDataConvertModel {
public:
    // Record errors after which a run stops; 0 or less means no limit.
    int ErrorsToAllow = 50;
    std::string LogFile;

    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
};

class TConvertRowsSelectOptions : public TDataConvertModel {
public:
    // "part" (any case) loads only LoadRows rows after skipping SkipRows.
    std::string LoadRowsType;
    int LoadRows = 0;
    int SkipRows = 0;

    bool IsPart() const;

    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    // Reads with the plain INI reader (values of at most 2047 characters).
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
};

// Throws "Log File can not set to Source Data File." when the log file names the
// source file, however the two names are spelt (relative, "..", links), so log
// lines are never appended to the data being read.
void CheckLogFileIsNotSourceFile(const std::string& logFile, const std::string& sourceFile);

} // namespace tarnwick
