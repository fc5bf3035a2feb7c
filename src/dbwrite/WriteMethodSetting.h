#pragma once
// Which write method a PostgreSQL load uses: "auto" (COPY for Append and
// Replace, merges by sets for Update and Upsert), "copy" (the same),
// "values_array" (multi-row VALUES groups for Append and Replace, one
// statement per record otherwise) or "one_by_one" (one statement per record). Section "DBImport", key "WriteMethod" of the
// settings file gives the choice; the command line may override it for a run.
#include <string>

namespace tarnwick {

// "auto", "values_array", "copy" or "one_by_one", whatever the case; anything else fails with
// "Unknown write method: <text>".
std::string CheckWriteMethod(const std::string& method);
// The key's value in the file, "auto" when the file or the key is missing.
std::string ReadWriteMethod(const std::string& iniFileName);
// The run's choice, ahead of the file; empty drops it.
void SetWriteMethodOverride(const std::string& method);
// The override, or else the settings file's value.
std::string ChosenWriteMethod();

} // namespace tarnwick
