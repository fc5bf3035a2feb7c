// The INI layer and the loading of session files, fed with one input as the
// text of a session file:
//  - the INI document: every section and key read; a key written into it must
//    read back as written, and every other key keep its value;
//  - the session-file reader on the file: every section's values, the
//    destination field list text of any "DestFields" key, the password text of
//    any "Password" key (a password the cipher can store must come back exact);
//  - the logon of the "TargetDB" and "SourceDB" sections, and the whole session
//    load through the session object factory;
//  - for one input in sixteen, the same with the values of its first lines grown
//    to around the session reader's value limit (a field list of thousands of fields, a name longer
//    than any column may have), sizes an input of the usual length cannot reach.
#include "FuzzSupport.h"

#include "connection/PasswordCipher.h"
#include "connection/PostgresDBLogonOption.h"
#include "convert/CorvandSessionObjectFactory.h"
#include "dbwrite/TableDestOptions.h"
#include "platform/Exception.h"
#include "platform/IniDocument.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "session/ConvertSession.h"

using namespace tarnwick;
using namespace tarnwick::fuzz;

namespace {

constexpr std::size_t kMaxSections = 8;
// Lines of an input whose values are grown, and the lines looked at for them.
constexpr std::size_t kHugeValues = 2;
constexpr std::size_t kHugeLines = 64;
// One input in this many is also read grown: a grown file takes a hundred times
// longer to read, and the fuzzer must keep its pace on everything else.
constexpr std::size_t kHugeEvery = 16;

// The input with the value of each of its first two "key=value" lines repeated to
// a length around the value limit, below or past it as the input's size says.
std::string WithHugeValues(std::string_view input)
{
    const std::size_t length = kSessionIniMaxValueLength - 64 + input.size() % 128;
    std::string out;
    std::size_t grown = 0;
    for (const std::string& line : SplitInput(input, '\n', kHugeLines)) {
        const std::size_t equals = line.find('=');
        if (grown == kHugeValues || equals == std::string::npos || equals + 1 == line.size()) {
            out += line + "\n";
            continue;
        }
        const std::string_view value = std::string_view(line).substr(equals + 1);
        out += line.substr(0, equals + 1);
        for (std::size_t at = 0; at < length; ++at)
            out += value[at % value.size()];
        out += "\n";
        ++grown;
    }
    return out;
}

void CheckDocument(std::string_view input)
{
    const std::string text = platform::decodeText(std::string(input));
    platform::IniDocument doc(text);
    const std::vector<std::string> sections = doc.sections();
    std::string firstSection = sections.empty() ? "Fuzz" : sections.front();
    std::string otherKey;
    for (std::size_t s = 0; s < sections.size() && s < kMaxSections; ++s)
        for (const std::string& key : doc.keys(sections[s]))
            doc.value(sections[s], key);
    for (const std::string& key : doc.keys(firstSection))
        if (!platform::IniDocument::sameName(key, "FuzzKey")) {
            otherKey = key;
            break;
        }
    const std::string otherValue = otherKey.empty() ? "" : doc.value(firstSection, otherKey);

    const std::string written = "a value = with \"quotes\" ; and [brackets]";
    try {
        doc.setValue(firstSection, "FuzzKey", written);
    } catch (const Exception&) {
        return;   // a section name the format cannot hold
    }
    const platform::IniDocument reread(doc.text());
    bool found = false;
    const std::string back = reread.value(firstSection, "FuzzKey", &found);
    if (!found || back != doc.value(firstSection, "FuzzKey"))
        Fail("a written key reads back as \"" + back + "\"", input);
    if (!otherKey.empty() && reread.value(firstSection, otherKey) != otherValue)
        Fail("writing one key changed key \"" + otherKey + "\"", input);
}

void CheckPassword(const std::string& text)
{
    try {
        ReadStoredPassword(true, text);
    } catch (const Exception&) {
    }
    if (!CanEncryptPassword(text))
        return;
    std::string stored;
    try {
        stored = EncryptPassword(text);
    } catch (const Exception&) {
        return;   // a password ending in NUL
    }
    if (DecryptPassword(stored) != text)
        Fail("password \"" + text + "\" does not come back from " + stored, text);
}

void ReadSessionFile(const std::string& path, std::string_view input)
{
    const TMyIniFile ini(path);
    const std::vector<std::string> sections = ini.ReadSections();
    for (std::size_t s = 0; s < sections.size() && s < kMaxSections; ++s) {
        for (const std::string& key : ini.ReadSection(sections[s])) {
            const std::string value = ini.ReadString(sections[s], key, "");
            ini.ReadInteger(sections[s], key, 0);
            if (platform::IniDocument::sameName(key, "DestFields")) {
                try {
                    ParseDestFieldsText(value);
                } catch (const Exception&) {
                }
            } else if (platform::IniDocument::sameName(key, "Password")) {
                CheckPassword(value);
            }
            if (value.size() > kSessionIniMaxValueLength * 4)
                Fail("a value longer than the reader's limit", input);
        }
        ini.ReadSectionValues(sections[s]);
    }
    for (const char* section : {"TargetDB", "SourceDB"}) {
        TPostgresDBLogonOption logon;
        try {
            logon.LoadFromIniFile(path, section);
            logon.GetCmdLineParams(true);
        } catch (const Exception&) {
        }
    }
}

void LoadSession(const std::string& path)
{
    static TCorvandSessionObjectFactory factory;
    try {
        std::unique_ptr<TConvertSession> session = factory.LoadSession(path);
        session->GetDescription();
        session->ItemCount();
    } catch (const Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = AsText(data, size);
    CheckDocument(input);
    const std::string path = WriteScratchFile(size % 2 ? "session.jin" : "session.jif", input);
    ReadSessionFile(path, input);
    LoadSession(path);
    if (size % kHugeEvery != 0)
        return 0;
    const std::string huge = WithHugeValues(input);
    const std::string hugePath = WriteScratchFile(size % 32 ? "huge.jin" : "huge.jif", huge);
    ReadSessionFile(hugePath, huge);
    LoadSession(hugePath);
    return 0;
}
