/*
 * Maps registry-style keys onto sections of one INI file. Each call loads the file afresh and
 * works on an IniDocument; writes then store the whole document back. No parsed state is kept
 * between calls. The only state is the file name and the current key, which OpenKey sets and which
 * every value call requires. A key exists when a section names it or any section lies below it, so
 * parent keys need no section of their own.
 */
#include "platform/Registry.h"

#include "platform/Exception.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/IniDocument.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace tarnwick {

using platform::IniDocument;

namespace {

// Strips backslashes at both ends: "\a\b\" becomes "a\b". A key of only backslashes becomes empty,
// which stands for the root.
std::string normalisedKey(const std::string& key)
{
    const auto first = key.find_first_not_of('\\');
    if (first == std::string::npos)
        return {};
    const auto last = key.find_last_not_of('\\');
    return key.substr(first, last - first + 1);
}

IniDocument loadDocument(const std::string& fileName)
{
    std::string bytes;
    // A file that does not exist reads as an empty registry. One that exists but cannot be read
    // raises, so a later write cannot overwrite it with empty content.
    if (!platform::readFileBytes(fileName, bytes)) {
        std::error_code ec;
        if (std::filesystem::exists(fileName, ec))
            throw Exception("Cannot read the registry file " + fileName);
        return {};
    }
    return IniDocument(platform::decodeText(bytes));
}

void storeDocument(const std::string& fileName, const IniDocument& doc)
{
    const auto folder = std::filesystem::path(fileName).parent_path();
    // Creates the missing parent folders before the first write.
    if (!folder.empty() && !platform::makeFolders(folder.string()))
        throw Exception("Unable to write to " + fileName);
    platform::writeFileAtomically(fileName, doc.text());
}

// The part of `section` below `key` ("a\b\c" below "a" is "b\c"), or empty.
std::string_view below(std::string_view section, std::string_view key)
{
    // Below the root, every section is a descendant.
    if (key.empty())
        return section;
    // The section must be longer than key plus separator and carry '\' right after the key. For
    // section "a\b\c" and key "a": 5 > 2, section[1] is '\', the prefix matches, and "b\c" is
    // returned. Section "ab" fails at the '\' test. Section "a" equals the key, so it fails the
    // length test and yields empty.
    if (section.size() <= key.size() + 1 || section[key.size()] != '\\' ||
        !IniDocument::sameName(section.substr(0, key.size()), key))
        return {};
    return section.substr(key.size() + 1);
}

} // namespace

TRegistry::TRegistry() : TRegistry(DefaultFileName()) {}

TRegistry::TRegistry(std::string fileName) : FileName_(std::move(fileName)) {}

std::string TRegistry::DefaultFileName()
{
    return platform::configRoot() + "/Ovelmark/registry.ini";
}

bool TRegistry::KeyExists(const std::string& key) const
{
    const std::string k = normalisedKey(key);
    // The root always exists.
    if (k.empty())
        return true;
    const auto sections = loadDocument(FileName_).sections();
    return std::any_of(sections.begin(), sections.end(), [&](const std::string& s) {
        // Implicit parents count: with only section "a\b", key "a" exists.
        return IniDocument::sameName(s, k) || !below(s, k).empty();
    });
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate)
{
    const std::string k = normalisedKey(key);
    // Only the exact key's section is added; its parents stay implicit.
    if (!KeyExists(k)) {
        if (!canCreate)
            return false;
        IniDocument doc = loadDocument(FileName_);
        doc.addSection(k);
        storeDocument(FileName_, doc);
    }
    CurrentKey_ = k;
    return true;
}

std::vector<std::string> TRegistry::GetKeyNames() const
{
    std::vector<std::string> out;
    for (const auto& section : loadDocument(FileName_).sections()) {
        const std::string_view rest = below(section, CurrentKey_);
        // Keeps only the first path part below the current key. "b\c" gives "b", and a section
        // equal to the current key gives "".
        const std::string_view child = rest.substr(0, rest.find('\\'));
        if (child.empty())
            continue;
        // Several deeper sections share one child name, so names are kept once each, compared
        // without case, in the order first seen.
        if (std::none_of(out.begin(), out.end(), [&](const std::string& s) { return IniDocument::sameName(s, child); }))
            out.emplace_back(child);
    }
    return out;
}

std::vector<std::string> TRegistry::GetValueNames() const
{
    // The root has no section and thus no values.
    if (CurrentKey_.empty())
        return {};
    return loadDocument(FileName_).keys(CurrentKey_);
}

bool TRegistry::ValueExists(const std::string& name) const
{
    return !CurrentKey_.empty() && loadDocument(FileName_).hasKey(CurrentKey_, name);
}

std::string TRegistry::ReadString(const std::string& name) const
{
    if (CurrentKey_.empty())
        return {};
    return loadDocument(FileName_).value(CurrentKey_, name);
}

int TRegistry::ReadInteger(const std::string& name) const
{
    bool found = false;
    // found separates a missing value from a present but empty one; both are rejected below.
    const std::string text = CurrentKey_.empty() ? std::string() : loadDocument(FileName_).value(CurrentKey_, name, &found);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Rejects a missing value, text that does not start with a number, trailing text ("12a"),
    // empty text and values out of int range.
    if (!found || ec != std::errc() || end != text.data() + text.size() || text.empty())
        throw Exception("Cannot read registry value \"" + name + "\"");
    return value;
}

void TRegistry::requireOpenKey() const
{
    if (CurrentKey_.empty())
        throw Exception("No registry key is open");
}

void TRegistry::WriteString(const std::string& name, const std::string& value)
{
    requireOpenKey();
    IniDocument doc = loadDocument(FileName_);
    doc.setValue(CurrentKey_, name, value);
    storeDocument(FileName_, doc);
}

void TRegistry::WriteInteger(const std::string& name, int value)
{
    // Stored as decimal text, which ReadInteger parses back.
    WriteString(name, std::to_string(value));
}

bool TRegistry::DeleteValue(const std::string& name)
{
    if (CurrentKey_.empty())
        return false;
    IniDocument doc = loadDocument(FileName_);
    // The file is rewritten only when a value was actually removed.
    if (!doc.deleteKey(CurrentKey_, name))
        return false;
    storeDocument(FileName_, doc);
    return true;
}

bool TRegistry::DeleteKey(const std::string& key)
{
    const std::string k = normalisedKey(key);
    if (k.empty())
        return false;
    IniDocument doc = loadDocument(FileName_);
    // Removes the key's own section and then every section below it. Either kind of removal counts
    // as a deletion.
    bool deleted = doc.eraseSection(k);
    for (const auto& section : doc.sections()) {
        if (!below(section, k).empty())
            deleted = doc.eraseSection(section) || deleted;
    }
    if (deleted)
        storeDocument(FileName_, doc);
    return deleted;
}

} // namespace tarnwick
