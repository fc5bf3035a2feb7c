#pragma once
// What a session and its item maps need of the source and destination option
// objects. The JSON source options and the table destination options derive
// from these bases in their own folders; the session only ever talks to them
// through these operations.
#include "session/DataConvertModel.h"

#include <string>
#include <vector>

namespace tarnwick {

// The options of one source item (one file or URL).
class TSourceOptionsBase : public TDataConvertModel {
public:
    // The file name part of the item, for reports.
    virtual std::string GetSourceItemName() const = 0;
    // The local file the item reads; empty when the source is not a file.
    virtual std::string GetSourceFile() const { return {}; }
};

// The source side of a session: one item, or a set of items of which one is current.
class TSourceSetOptionsBase : public TDataConvertModel {
public:
    virtual void SelectItem(int index) = 0;
    virtual int GetItemCount() const = 0;
    virtual std::string GetSourceSetDesc() const = 0;
    // The current item's source options; none before the side is set up.
    virtual TSourceOptionsBase* CurrentSourceOptions() = 0;
    // Moves the converted files when the set's options ask for it; returns one
    // line per file that stayed where it was, naming it and the reason.
    virtual std::vector<std::string> MoveConvertedFiles(const std::vector<std::string>& /*convertedFiles*/) { return {}; }
    // Every local file the set reads, of all its items.
    virtual std::vector<std::string> GetSourceFiles()
    {
        const TSourceOptionsBase* current = CurrentSourceOptions();
        if (!current || current->GetSourceFile().empty())
            return {};
        return {current->GetSourceFile()};
    }
    // Why the set has no items although it names a source (a folder that does
    // not exist); empty when nothing is missing.
    virtual std::string GetMissingSourceText() const { return {}; }
};

// The options of one destination (one table).
class TDestOptionsBase : public TDataConvertModel {
public:
    // Set by the item map before each item, not saved: the destination is shared
    // by all items of an N-to-1 session, and the current item is its first/last.
    bool InSet = false;
    bool IsFirstItem = false;
    bool IsLastItem = false;

    // False when the destination only creates the table structure.
    virtual bool NeedWriteData() const { return true; }
    virtual std::string GetDestName() const = 0;
};

// The destination side of a session.
class TDestSetOptionsBase : public TDataConvertModel {
public:
    virtual void SelectItem(int index) = 0;
    virtual std::string GetDestDesc(int index) const = 0;
    // The current item's destination options; never none.
    virtual TDestOptionsBase* CurrentDestOptions() = 0;
};

// Stand-ins for the two sides until the real option classes are wired into the
// session object factory: they hold one empty item and read and write no keys.
class TStubSourceSetOptions : public TSourceSetOptionsBase {
public:
    void SaveToFile(const std::string&, const std::string&) const override {}
    void LoadFromFile(const std::string&, const std::string&) override {}
    bool Equals(const TDataConvertModel& other) const override { return dynamic_cast<const TStubSourceSetOptions*>(&other); }
    void SelectItem(int) override {}
    int GetItemCount() const override { return 1; }
    std::string GetSourceSetDesc() const override { return {}; }
    TSourceOptionsBase* CurrentSourceOptions() override { return nullptr; }
};

class TStubDestOptions : public TDestOptionsBase {
public:
    void SaveToFile(const std::string&, const std::string&) const override {}
    void LoadFromFile(const std::string&, const std::string&) override {}
    bool Equals(const TDataConvertModel& other) const override { return dynamic_cast<const TStubDestOptions*>(&other); }
    std::string GetDestName() const override { return {}; }
};

class TStubDestSetOptions : public TDestSetOptionsBase {
public:
    void SaveToFile(const std::string&, const std::string&) const override {}
    void LoadFromFile(const std::string&, const std::string&) override {}
    bool Equals(const TDataConvertModel& other) const override { return dynamic_cast<const TStubDestSetOptions*>(&other); }
    void SelectItem(int) override {}
    std::string GetDestDesc(int) const override { return {}; }
    TDestOptionsBase* CurrentDestOptions() override { return &Dest; }

private:
    TStubDestOptions Dest;
};

} // namespace tarnwick
