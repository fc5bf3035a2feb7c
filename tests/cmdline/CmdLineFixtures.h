/*
 * Test doubles for the unattended run: the factory answers every one-item source request with
 * TLineFileSourceSet and every one-item destination request with TMemoryDestSet, so a session file
 * only needs a SourceFile key pointing at a text file. The source set forwards LoadFromFile to its
 * single source, and that source turns the file into a TListReader only in PrepareConvert, so the
 * reader exists only after that call. Rows then go to TMemoryDest's TListWriter. TFakeDatabase
 * stands in for the logon and script side, and SessionText writes session text that fits these
 * parts.
 */
#pragma once
// A session object factory whose sessions read small text files (one record
// per line, "id,name") and write into memory, and a database side whose logon
// tests can make succeed or fail.
#include "../convert/ConvertFixtures.h"
#include "app/CmdLineDatabase.h"
#include "convert/CorvandSessionObjectFactory.h"
#include "platform/IniFile.h"

#include <memory>
#include <sstream>

namespace tarnwick::test {

// Reads its rows from the file named by the session's "SourceFile" key when the
// item is prepared; a value "bad" is refused by the writer.
class TLineFileSource : public TSourceOptionsBase, public TItemSourceOptions {
public:
    // Path from the SourceFile key, or empty when the key is absent.
    std::string File;
    std::unique_ptr<TListReader> Reader;
    TSampleRows Samples;

    void SaveToFile(const std::string&, const std::string&) const override {}
    void LoadFromFile(const std::string& fileName, const std::string& section) override
    {
        File = TIniFile(fileName).ReadString(section, "SourceFile", "");
    }
    bool Equals(const TDataConvertModel&) const override { return true; }
    // Everything after the last '/'. For example, "/tmp/d/orders.txt" gives "orders.txt". With no
    // '/', rfind gives npos, npos + 1 wraps to 0, and the whole path is returned.
    std::string GetSourceItemName() const override { return File.substr(File.rfind('/') + 1); }
    std::string GetSourceFile() const override { return File; }

    void PrepareConvert() override
    {
        TRows rows;
        std::istringstream lines(readFile(File));
        for (std::string line; std::getline(lines, line);) {
            // Splits at the first comma only. For example, "1,Anna" gives {"1", "Anna"}, "a,b,c"
            // gives {"a", "b,c"}, and a line with no comma becomes an id with an empty name.
            const auto comma = line.find(',');
            rows.push_back({line.substr(0, comma), comma == std::string::npos ? "" : line.substr(comma + 1)});
        }
        Reader = std::make_unique<TListReader>(File, std::vector<std::string>{"id", "name"}, rows);
        // A file that yields no lines is reported as an open error, which the command-line tests
        // expect to end with exit code 2.
        if (rows.empty())
            Reader->OpenError = "Can not find file: " + File;
    }
    TDataReader* DataReader() override { return Reader.get(); }
    std::string GetDescription() const override { return "lines " + File; }
    const TTableStruct* TableStruct() const override { return nullptr; }
    TSampleRows SampleRows() const override { return Samples; }
    // Both counts are fixed at 2 to match the reader's "id" and "name" columns.
    int SelectedColumnCount() const override { return 2; }
    int OriginColumnCount() const override { return 2; }
    std::string GetSourceDesc() const override { return File; }
};

class TLineFileSourceSet : public TSourceSetOptionsBase {
public:
    // The only item: GetItemCount is 1 and SelectItem ignores its index.
    TLineFileSource Source;
    void SaveToFile(const std::string&, const std::string&) const override {}
    void LoadFromFile(const std::string& fileName, const std::string& section) override
    {
        Source.LoadFromFile(fileName, section);
    }
    bool Equals(const TDataConvertModel&) const override { return true; }
    void SelectItem(int) override {}
    int GetItemCount() const override { return 1; }
    std::string GetSourceSetDesc() const override { return Source.File; }
    TSourceOptionsBase* CurrentSourceOptions() override { return &Source; }
};

class TMemoryDest : public TDestOptionsBase, public TItemDestOptions {
public:
    TListWriter Writer{{"id", "name"}};
    // The message reads like a server type error; the "bad" rows in the tests are what make a run
    // end with exit code 1.
    TMemoryDest() { Writer.FailWriteOn["bad"] = "invalid input syntax for type integer: \"bad\""; }
    void SaveToFile(const std::string&, const std::string&) const override {}
    void LoadFromFile(const std::string&, const std::string&) override {}
    bool Equals(const TDataConvertModel&) const override { return true; }
    std::string GetDestName() const override { return "orders"; }
    void PrepareConvert() override {}
    TDataWriter* DataWriter() override { return &Writer; }
    std::string GetDescription() const override { return "memory orders"; }
};

class TMemoryDestSet : public TDestSetOptionsBase {
public:
    TMemoryDest Dest;
    void SaveToFile(const std::string&, const std::string&) const override {}
    void LoadFromFile(const std::string&, const std::string&) override {}
    bool Equals(const TDataConvertModel&) const override { return true; }
    void SelectItem(int) override {}
    std::string GetDestDesc(int) const override { return "orders"; }
    TDestOptionsBase* CurrentDestOptions() override { return &Dest; }
};

class TLineFileSessionFactory : public TCorvandSessionObjectFactory {
public:
    std::unique_ptr<TConvertItemBase> NewConvertItem() override
    {
        // Each convert item gets its own in-memory bad-record sink, so nothing is written to disk.
        return std::make_unique<TConvertItem>(std::make_unique<TMemoryBadFile>());
    }

protected:
    // The type name is ignored: every one-item source set is a line-file set.
    std::unique_ptr<TSourceSetOptionsBase> New1ItemSourceSetOptions(const std::string&) override
    {
        return std::make_unique<TLineFileSourceSet>();
    }
    std::unique_ptr<TDestSetOptionsBase> New1ItemDestSetOptions(const std::string&) override
    {
        return std::make_unique<TMemoryDestSet>();
    }
};

// The logon stand-in: records what was asked and answers as told.
class TFakeDatabase : public TCmdLineDatabase {
public:
    // Both logon methods return this flag, so one switch makes either logon path fail.
    bool Succeeds = true;
    std::string ScriptError;
    std::vector<std::string> Calls;
    std::string Script;

    bool LogonFromParams(const std::vector<std::string>&) override
    {
        Calls.push_back("params");
        return Succeeds;
    }
    bool LogonFromIniFile(const std::string& fileName, const std::string& section) override
    {
        // Only the base name and section are kept, so expected values such as "ini orders.jif
        // TargetDB" do not depend on the temporary folder.
        Calls.push_back("ini " + fileName.substr(fileName.rfind('/') + 1) + " " + section);
        return Succeeds;
    }
    void ExecuteScript(const std::string& script) override
    {
        // The script is stored before the optional throw, so a test can check the text even when
        // the run fails.
        Script = script;
        if (!ScriptError.empty())
            throw Exception(ScriptError);
    }
};

// "[Load]" keys of a one-file session reading `sourceFile`, with a logon section.
inline std::string SessionText(const std::string& sourceFile, int errorsToAllow = 50)
{
    // Lines end in "\r\n". The [TargetDB] section gives the processor ini values to log on with
    // when no logon arguments are passed.
    return "[Load]\r\nConvertType=JsonToTable\r\nSourceType=Json\r\nDestType=Table\r\nSourceFile=" + sourceFile +
           "\r\nErrorsToAllow=" + std::to_string(errorsToAllow) + "\r\n[TargetDB]\r\nServer=127.0.0.1\r\n";
}

} // namespace tarnwick::test
