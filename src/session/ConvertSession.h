#pragma once
// A conversion session: six option objects in fixed order (kind, source side,
// destination side, item map, row window, miscellaneous) that are saved to,
// loaded from, compared and logged in that order, plus the item the session
// fills before each conversion.
#include "session/ConvertMiscOptions.h"
#include "session/ConvertTypeOptions.h"
#include "session/ItemMapOptions.h"
#include "session/SessionSides.h"
#include "session/TaskSession.h"

#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

class TSessionModelFactory;

// What ConfigOne hands to the item before each conversion; nothing is owned.
struct TItemConfig {
    bool IsMultiItem = false;
    TSourceOptionsBase* SourceOptions = nullptr;
    TDestOptionsBase* DestOptions = nullptr;
    TConvertRowsSelectOptions* RowsSelectOptions = nullptr;
    TConvertMiscOptions* MiscOptions = nullptr;
};

// The item being converted, as far as the session knows it. The converter's
// item derives from it and takes the configuration in Configure.
class TConvertItemBase {
public:
    virtual ~TConvertItemBase() = default;
    virtual void Configure(const TItemConfig& config) { Config = config; }
    TItemConfig Config;
};

class TConvertSession : public TTaskSession {
public:
    // Created only by the session object factory, which also applies the file
    // setting of the kind; the session owns the options from then on.
    TConvertSession(std::unique_ptr<TConvertTypeOptions> convertTypeOptions, TSessionModelFactory& factory);
    ~TConvertSession() override;

    TConvertTypeOptions& ConvertTypeOptions() const { return *ConvertTypeOptions_; }
    TSourceSetOptionsBase& SourceSetOptions() const { return *SourceSetOptions_; }
    TDestSetOptionsBase& DestSetOptions() const { return *DestSetOptions_; }
    TItemMapOptions& ItemMapOptions() const { return *ItemMapOptions_; }
    TConvertRowsSelectOptions& RowsSelectOptions() const { return *RowsSelectOptions_; }
    TConvertMiscOptions& MiscOptions() const { return *MiscOptions_; }
    // The six option objects in their fixed order.
    const std::vector<std::unique_ptr<TDataConvertModel>>& Models() const { return Models_; }
    TConvertItemBase& ConvertItem() const { return *ConvertItem_; }

    void SaveToFile(const std::string& fileName) override;
    void LoadFromFile(const std::string& fileName) override;
    bool Equals(const TTaskSession& other) const override;
    void SaveModels(const std::string& fileName) const override;
    bool IsBlank() const override;
    std::unique_ptr<TTaskSession> NewSameKind() const override;
    // "From : <source side>\r\nTo : <destination side>"
    std::string GetDescription() const override;

    int ItemCount() const;
    // Makes item `index` current and fills ConvertItem; throws "Log File can not
    // set to Source Data File." when the run's log file is the item's source file.
    void ConfigOne(int index);
    void AfterConvertOne(int index);
    bool NeedWriteData() const;
    std::string GetSourceItemName() const;
    std::string GetDestItemName() const;

private:
    const std::string& EffectiveSection();

    TSessionModelFactory& Factory;
    std::vector<std::unique_ptr<TDataConvertModel>> Models_;
    TConvertTypeOptions* ConvertTypeOptions_ = nullptr;
    TSourceSetOptionsBase* SourceSetOptions_ = nullptr;
    TDestSetOptionsBase* DestSetOptions_ = nullptr;
    TItemMapOptions* ItemMapOptions_ = nullptr;
    TConvertRowsSelectOptions* RowsSelectOptions_ = nullptr;
    TConvertMiscOptions* MiscOptions_ = nullptr;
    std::unique_ptr<TConvertItemBase> ConvertItem_;
};

} // namespace tarnwick
