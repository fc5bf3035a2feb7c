/*
 * Implements TIniFile on IniDocument: each read loads and parses the whole file anew, and each
 * write loads it for update, edits the document and stores it back through an atomic replace. No
 * document is kept between calls; the object holds only the file name and the value limit.
 */
#include "platform/IniFile.h"

#include "platform/Exception.h"
#include "platform/FileUtil.h"
#include "platform/TextCodec.h"

#include <charconv>
#include <filesystem>

namespace tarnwick {

using platform::IniDocument;

IniDocument TIniFile::load() const
{
    std::string bytes;
    // A missing or unreadable file reads as an empty document, so each read falls back to its
    // default.
    if (!platform::readFileBytes(FileName_, bytes))
        return {};
    return IniDocument(platform::decodeText(bytes));
}

IniDocument TIniFile::loadForUpdate(std::string& oldText) const
{
    std::string bytes;
    if (!platform::readFileBytes(FileName_, bytes)) {
        std::error_code ec;
        // Something exists at the name but could not be read, such as a folder; replacing it would
        // lose content never seen.
        if (std::filesystem::exists(FileName_, ec))
            throw Exception("Unable to write to " + FileName_);
        oldText.clear();
        return {};
    }
    oldText = platform::decodeText(bytes);
    return IniDocument(oldText);
}

void TIniFile::store(const IniDocument& doc, const std::string& oldText) const
{
    std::string text = doc.text();
    std::error_code ec;
    // An edit that leaves the text unchanged skips the write; a missing file is still created.
    if (text == oldText && std::filesystem::exists(FileName_, ec))
        return;
    platform::writeFileAtomically(FileName_, text);
}

std::string TIniFile::limited(std::string value) const
{
    platform::truncateToChars(value, MaxValueLength_);
    return value;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const
{
    bool found = false;
    std::string value = load().value(section, key, &found);
    // The default is cut to the limit too; a key present with an empty value returns "" rather
    // than the default.
    return limited(found ? std::move(value) : defaultValue);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const
{
    const std::string text = ReadString(section, key, "");
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars takes a minus sign but not a plus, so one plus is skipped: "+42" gives 42,
    // while "42x", "0x10", "++5", "+" and out-of-range numbers give the default.
    if (first != last && *first == '+')
        ++first;
    int value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    return (ec == std::errc() && end == last && first != last) ? value : defaultValue;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const
{
    // Text that is not a whole number, such as "true", gives the default; "2" gives true.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    std::string oldText;
    IniDocument doc = loadForUpdate(oldText);
    doc.setValue(section, key, value);
    store(doc, oldText);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value)
{
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(const std::string& section) const { return load().hasSection(section); }

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const
{
    return load().hasKey(section, key);
}

std::vector<std::string> TIniFile::ReadSections() const { return load().sections(); }

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const
{
    return load().keys(section);
}

std::vector<std::string> TIniFile::ReadSectionValues(const std::string& section) const
{
    const IniDocument doc = load();
    std::vector<std::string> out;
    for (const auto& key : doc.keys(section))
        out.push_back(key + "=" + limited(doc.value(section, key)));
    return out;
}

void TIniFile::EraseSection(const std::string& section)
{
    std::string oldText;
    IniDocument doc = loadForUpdate(oldText);
    // Rewrites only when a section was removed; a missing file is a no-op, while an existing
    // unreadable one still throws.
    if (doc.eraseSection(section))
        store(doc, oldText);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key)
{
    std::string oldText;
    IniDocument doc = loadForUpdate(oldText);
    if (doc.deleteKey(section, key))
        store(doc, oldText);
}

} // namespace tarnwick
