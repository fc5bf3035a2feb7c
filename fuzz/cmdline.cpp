// The command-line argument reader, fed with one input: the arguments
// separated by NUL bytes. They go through the unattended run with database
// sides that only read their logon (from the arguments or from a session
// file's section) and never connect. The run works inside the scratch folder,
// which holds a session, a workspace and a SQL script the arguments may name;
// inputs naming a path with "/" are skipped so that no file outside it is written.
#include "FuzzSupport.h"

#include "app/CmdLineDatabase.h"
#include "app/CmdLineProcessor.h"
#include "connection/PostgresDBLogonOption.h"
#include "convert/CorvandSessionObjectFactory.h"
#include "platform/Exception.h"

#include <unistd.h>

using namespace tarnwick;
using namespace tarnwick::fuzz;

namespace {

class TReadOnlyDatabase : public TCmdLineDatabase {
public:
    bool LogonFromParams(const std::vector<std::string>& params) override
    {
        TPostgresDBLogonOption option;
        option.LoadFromParams(params);
        CheckMasked(option);
        return !params.empty() && params.size() % 2 == 0;
    }
    bool LogonFromIniFile(const std::string& fileName, const std::string& section) override
    {
        TPostgresDBLogonOption option;
        option.LoadFromIniFile(fileName, section);
        CheckMasked(option);
        return true;
    }
    void ExecuteScript(const std::string& script) override { (void)script; }

private:
    // The masked parameter text is what the debug log shows: never the password.
    static void CheckMasked(const TPostgresDBLogonOption& option)
    {
        const std::string masked = option.GetCmdLineParams(true);
        if (option.Password.size() >= 12 && masked.find(option.Password) != std::string::npos)
            Fail("the masked logon text shows the password", masked);
    }
};

// The run works in the scratch folder; the fuzzer reads its inputs by relative
// names, so the working folder is restored after each input.
class TInScratch {
public:
    TInScratch()
    {
        if (!getcwd(Previous, sizeof Previous) || chdir(ScratchDir().c_str()) != 0)
            Fail("cannot enter the scratch folder", ScratchDir());
    }
    ~TInScratch()
    {
        if (chdir(Previous) != 0)
            Fail("cannot leave the scratch folder", Previous);
    }

private:
    char Previous[4096] = {};
};

void PrepareScratch()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    WriteScratchFile("s.jif", "[Load]\nSourceType=Json\nDestType=Table\n[TargetDB]\nServer=127.0.0.1\n"
                              "Username=u\nPasswordEncrypted=1\nPassword=0123456789ABCDEF\n");
    WriteScratchFile("w.txt", "s.jif\nmissing.jif\n");
    WriteScratchFile("q.sql", "select 1;\n");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = AsText(data, size);
    if (input.find('/') != std::string_view::npos)
        return 0;
    PrepareScratch();
    const TInScratch inScratch;
    static TCorvandSessionObjectFactory factory;
    static TReadOnlyDatabase source, dest;

    std::vector<std::string> args = SplitInput(input, '\0', 16);
    if (args.size() == 1 && args.front().empty())
        args.clear();
    TCmdLineProcessor::IsHelpRequest(args);

    TDBConvertCmdLineProcessor processor;
    processor.SetSessionObjectFactory(&factory);
    processor.SetSourceDatabase(size % 3 == 0 ? nullptr : &source);
    processor.SetDestDatabase(size % 3 == 1 ? &source : &dest);
    processor.Execute(args);
    const int code = processor.ExitCode();
    if (code < 0 || code > 2)
        Fail("exit code " + std::to_string(code), input);
    for (const char* name : {"logfile", "session", "Workspace", "SQL", "server"})
        processor.ParamValue(name);
    return 0;
}
