#pragma once
// The parts of the summary step: which rows to convert, the error limit and
// log file, and a preview of the first source rows under their table fields.
#include "ui/framework/DataConvertController.h"

#include <QString>

class QTableWidget;

namespace tarnwick {

class TSourceOptions;
class TDestOptions;

class TConvertRowsSelectController : public TDataConvertController {
public:

protected:
    void InitUI() override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;

private:
    void ShowPartControls();
};

class TConvertMiscController : public TDataConvertController {
public:
    // The log file a new session proposes: today's date in the app-data folder.
    static QString DefaultLogFile();

protected:
    void InitUI() override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;

private:
    // A log file named is created afresh, so the run can write it; one that
    // cannot be made is refused with a message.
    void LogFileChanged();
};

class TGridPreviewController : public TDataConvertController {
public:
    void SetItemOptions(TSourceOptionsBase* source, TDestOptionsBase* dest) override;
    void SourceChanged() override;
    void FieldMapChanged() override;

protected:
    void InitUI() override { SetView(std::make_unique<TDataConvertView>()); }
    void DoLoadSessionOptions() override;

private:
    QTableWidget* Grid() const;
    void FillRows();
    void FillHeaders();
    void HideColumns();
    void Widen(int column, const QString& text);

    TSourceOptions* Source = nullptr;
    TDestOptions* Dest = nullptr;
};

} // namespace tarnwick
