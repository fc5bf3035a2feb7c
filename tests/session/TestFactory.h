/*
 * Each test option class keeps one string key, writes it with TIniFile, reads it back with
 * TMyIniFile, and compares equal only to an object of its own type holding the same value. The set
 * classes wrap one such object and pass saving, loading and comparing through to it. The source
 * set reports Count items and records the last selected index, while the dest set ignores the
 * index. TTestFactory builds these sides only for the 1To1 and NTo1 kinds, picks the item map by
 * kind, and gives the two known convert types their list, filter, extension and section settings.
 */
#pragma once
// A session object factory for the session tests: the kinds of the program with
// small source and destination sides whose keys and item count a test controls.
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "session/ConvertSession.h"
#include "session/SessionModelFactory.h"

#include <map>

namespace tarnwick::test {

// A file source that saves one key, so saving and comparing are seen.
class TTestSourceOptions : public TSourceOptionsBase {
public:
    std::string SourceFile;
    void SaveToFile(const std::string& f, const std::string& s) const override { TIniFile(f).WriteString(s, "SourceFile", SourceFile); }
    void LoadFromFile(const std::string& f, const std::string& s) override { SourceFile = TMyIniFile(f).ReadString(s, "SourceFile", ""); }
    bool Equals(const TDataConvertModel& o) const override
    {
        // Any other model type makes the cast null and Equals false.
        auto* other = dynamic_cast<const TTestSourceOptions*>(&o);
        return other && other->SourceFile == SourceFile;
    }
    // Takes the text after the last slash, so /d/in.json gives in.json; with no slash, rfind gives
    // npos, which plus one wraps to 0, returning the whole name.
    std::string GetSourceItemName() const override { return SourceFile.substr(SourceFile.rfind('/') + 1); }
    std::string GetSourceFile() const override { return SourceFile; }
};

class TTestSourceSet : public TSourceSetOptionsBase {
public:
    TTestSourceOptions Source;
    // Item count the session sees; tests set 0, 1 or 3 to reach the blank, single and multi-item
    // cases.
    int Count = 1;
    // Stays -1 until the session selects an item, then holds the index passed to SelectItem.
    int Selected = -1;
    void SaveToFile(const std::string& f, const std::string& s) const override { Source.SaveToFile(f, s); }
    void LoadFromFile(const std::string& f, const std::string& s) override { Source.LoadFromFile(f, s); }
    bool Equals(const TDataConvertModel& o) const override
    {
        auto* other = dynamic_cast<const TTestSourceSet*>(&o);
        return other && Source.Equals(other->Source);
    }
    void SelectItem(int index) override { Selected = index; }
    int GetItemCount() const override { return Count; }
    std::string GetSourceSetDesc() const override { return Source.SourceFile; }
    TSourceOptionsBase* CurrentSourceOptions() override { return &Source; }
};

class TTestDestOptions : public TDestOptionsBase {
public:
    std::string Table;
    void SaveToFile(const std::string& f, const std::string& s) const override { TIniFile(f).WriteString(s, "DestTable", Table); }
    void LoadFromFile(const std::string& f, const std::string& s) override { Table = TMyIniFile(f).ReadString(s, "DestTable", ""); }
    bool Equals(const TDataConvertModel& o) const override
    {
        auto* other = dynamic_cast<const TTestDestOptions*>(&o);
        return other && other->Table == Table;
    }
    std::string GetDestName() const override { return Table; }
};

class TTestDestSet : public TDestSetOptionsBase {
public:
    TTestDestOptions Dest;
    void SaveToFile(const std::string& f, const std::string& s) const override { Dest.SaveToFile(f, s); }
    void LoadFromFile(const std::string& f, const std::string& s) override { Dest.LoadFromFile(f, s); }
    bool Equals(const TDataConvertModel& o) const override
    {
        auto* other = dynamic_cast<const TTestDestSet*>(&o);
        return other && Dest.Equals(other->Dest);
    }
    // One destination serves every item, so the index is ignored here and in GetDestDesc.
    void SelectItem(int) override {}
    std::string GetDestDesc(int) const override { return Dest.Table; }
    TDestOptionsBase* CurrentDestOptions() override { return &Dest; }
};

class TTestFactory : public TSessionModelFactory {
public:
    std::string RegistryFile;

    std::unique_ptr<TSourceSetOptionsBase> NewSourceSetOptions(const TConvertTypeOptions& o) override
    {
        check(o);
        return std::make_unique<TTestSourceSet>();
    }
    std::unique_ptr<TDestSetOptionsBase> NewDestSetOptions(const TConvertTypeOptions& o) override
    {
        check(o);
        return std::make_unique<TTestDestSet>();
    }
    std::unique_ptr<TItemMapOptions> NewItemMapOptions(const TConvertTypeOptions& o) override
    {
        // NTo1 types get the NTo1 map and every other type the 1To1 one; unlike the two set
        // makers, this does not reject other kinds.
        if (o.IsNTo1())
            return std::make_unique<TNTo1ItemMapOptions>();
        return std::make_unique<T1To1ItemMapOptions>();
    }
    std::unique_ptr<TConvertItemBase> NewConvertItem() override { return std::make_unique<TConvertItemBase>(); }
    std::unique_ptr<TConvertSession> NewSession(std::unique_ptr<TConvertTypeOptions> o) override
    {
        // Copied before o is moved into the session.
        const std::string type = o->ConvertType;
        auto session = std::make_unique<TConvertSession>(std::move(o), *this);
        // Other type names, including an empty one, get no file settings.
        if (type == "JsonToTable")
            session->ApplyFileSetting({"1To1SessionList", "1 To 1 Json Import Session (*.jif)|*.jif", "jif", "Load"});
        else if (type == "JsonSetToTable")
            session->ApplyFileSetting({"NTo1SessionList", "N To 1 Json Import Session (*.jin)|*.jin", "jin", "Load"});
        // Copied once, so RegistryFile has to be set before NewSession for a session to use it.
        session->RegistryFile = RegistryFile;
        return session;
    }
    std::string GetConvertTypeByExt(const std::string& ext) const override
    {
        // The extension is compared with its leading dot; the .JIN case in the session tests shows
        // the match ignores case, and an unknown extension gives an empty type.
        if (platform::IniDocument::sameName(ext, ".jif"))
            return "JsonToTable";
        if (platform::IniDocument::sameName(ext, ".jin"))
            return "JsonSetToTable";
        return {};
    }

private:
    static void check(const TConvertTypeOptions& o)
    {
        // NToN types, and types that fit no kind, throw with the type's Describe text in the
        // message.
        if (!o.Is1To1() && !o.IsNTo1())
            throw Exception("kind: " + o.Describe());
    }
};

} // namespace tarnwick::test
