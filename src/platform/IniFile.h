#pragma once
// INI files with the private-profile rules: section and key names compared
// without regard to case, a missing key (or file) gives the default, booleans
// stored as "1"/"0", and every write updates the one key in place and keeps all
// other lines of the file. Each call reads the file afresh and each write
// replaces it atomically, so several objects may work on one file in turn.
// Files are read as UTF-8 where valid, else Windows-1252; written as UTF-8.
#include "platform/IniDocument.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tarnwick {

// The longest value the plain reader returns, and the session-file reader.
inline constexpr std::size_t kIniMaxValueLength = 2047;
inline constexpr std::size_t kSessionIniMaxValueLength = 307200;

class TIniFile {
public:
    explicit TIniFile(std::string fileName) : TIniFile(std::move(fileName), kIniMaxValueLength) {}
    virtual ~TIniFile() = default;

    const std::string& FileName() const { return FileName_; }
    // Values longer than this many characters are cut to it on reading.
    std::size_t MaxValueLength() const { return MaxValueLength_; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // Decimal text; a missing key or text that is not a whole 32-bit number gives the default.
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    // Read as an integer: 0 is false, any other number true.
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

    // Throw Exception("Unable to write to <file>") when the file cannot be written,
    // and Exception for a name or value the format cannot hold (see IniDocument).
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> ReadSections() const;
    // The key names of the section.
    std::vector<std::string> ReadSection(const std::string& section) const;
    // "key=value" for each key of the section, values read as ReadString does.
    std::vector<std::string> ReadSectionValues(const std::string& section) const;
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

protected:
    TIniFile(std::string fileName, std::size_t maxValueLength)
        : FileName_(std::move(fileName)), MaxValueLength_(maxValueLength) {}

private:
    platform::IniDocument load() const;
    // Loads for an update; unlike load() it refuses a file that exists but cannot
    // be read, so an update never replaces content it did not see.
    platform::IniDocument loadForUpdate(std::string& oldText) const;
    void store(const platform::IniDocument& doc, const std::string& oldText) const;
    std::string limited(std::string value) const;

    std::string FileName_;
    std::size_t MaxValueLength_;
};

// The reader of session files: the same rules, with values of up to 307200 characters.
class TMyIniFile : public TIniFile {
public:
    explicit TMyIniFile(std::string fileName) : TIniFile(std::move(fileName), kSessionIniMaxValueLength) {}
};

} // namespace tarnwick
