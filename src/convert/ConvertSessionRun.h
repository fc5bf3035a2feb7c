#pragma once
// The executor's view of a loaded convert session.
#include "convert/SessionExecutor.h"

namespace tarnwick {

class TConvertSession;

class TConvertSessionRun : public TExecutableSession {
public:
    // The session is not owned; its item must be a TConvertItem (the session
    // object factory creates it so), otherwise this raises.
    explicit TConvertSessionRun(TConvertSession& session);

    int ItemCount() override;
    void ConfigOne(int index) override;
    void AfterConvertOne(int index) override;
    TConvertItem& ConvertItem() override { return Item; }
    std::string SourceType() const override;
    std::string LogFile() const override;
    std::vector<std::string> MoveConvertedFiles(const std::vector<std::string>& files) override;
    std::string MissingSourceText() override;
    void SaveModels(const std::string& fileName) override;
    std::string DefaultExt() const override;
    // The source file of a one-item session, every file of a set.
    std::vector<std::string> SourceFiles() override;
    bool NeedWriteData() override;
    // From the session's current source options, which a failed ConfigOne may
    // already have pointed at the item.
    std::string CurrentSourceDesc() override;
    std::string GetSourceItemName() override;
    std::string GetDestItemName() override;

private:
    TConvertSession& Session;
    TConvertItem& Item;
};

} // namespace tarnwick
