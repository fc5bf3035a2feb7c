#pragma once
// Which write method a PostgreSQL Append or Replace uses: "auto" (multi-row
// VALUES groups, one statement per record where a binary large object needs
// it), "values_array" or "copy". Section "DBImport", key "WriteMethod" of the
// settings file gives the choice; the command line may override it for a run.
#include <string>

namespace tarnwick {

// "auto", "values_array" or "copy", whatever the case; anything else fails with
// "Unknown write method: <text>".
std::string CheckWriteMethod(const std::string& method);
// The key's value in the file, "auto" when the file or the key is missing.
std::string ReadWriteMethod(const std::string& iniFileName);
// The run's choice, ahead of the file; empty drops it.
void SetWriteMethodOverride(const std::string& method);
// The override, or else the settings file's value.
std::string ChosenWriteMethod();

} // namespace tarnwick
