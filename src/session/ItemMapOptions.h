#pragma once
// The item map relates the items of the source side to the destination: it
// answers how many items a session has and, before each item, makes the source
// side point at it and tells a shared destination whether it is first or last.
#include "session/SessionSides.h"

namespace tarnwick {

class TItemMapOptions : public TDataConvertModel {
public:
    // The session's two sides; not owned.
    virtual void SetSourceSet(TSourceSetOptionsBase* sourceSet) { SourceSet = sourceSet; }
    virtual void SetDestSet(TDestSetOptionsBase* destSet) { DestSet = destSet; }
    virtual int ItemCount() const { return SourceSet ? SourceSet->GetItemCount() : 0; }
    virtual void SelectItem(int index) = 0;
    virtual void AfterConvertOne() {}

    // The 1-to-1 and N-to-1 maps write no keys and always equal one of their kind.
    void SaveToFile(const std::string&, const std::string&) const override {}
    void LoadFromFile(const std::string&, const std::string&) override {}

protected:
    TSourceSetOptionsBase* SourceSet = nullptr;
    TDestSetOptionsBase* DestSet = nullptr;
};

// One source into one table: the single item is always current, and the
// destination flags stay false so every run prepares and finishes its writer.
class T1To1ItemMapOptions : public TItemMapOptions {
public:
    void SelectItem(int) override {}
    bool Equals(const TDataConvertModel& other) const override
    {
        return dynamic_cast<const T1To1ItemMapOptions*>(&other) != nullptr;
    }
};

// Every source file into one table: the writer is prepared for the first item
// and finished after the last.
class TNTo1ItemMapOptions : public TItemMapOptions {
public:
    void SelectItem(int index) override;
    bool Equals(const TDataConvertModel& other) const override
    {
        return dynamic_cast<const TNTo1ItemMapOptions*>(&other) != nullptr;
    }
};

} // namespace tarnwick
