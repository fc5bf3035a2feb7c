#pragma once
// The JSON source page: a file, its structure as a lazily listed tree, the
// node that holds the records, the sublevel and the record-on array, and the
// first 20 rows these give. Every read here is bounded (a tree level, 20 rows,
// the head and tail of the file), so a file of any size opens at once; the
// record count of a line-based file whose reader cannot count ahead runs on a
// worker and is dropped when another node is chosen.
#include "jsonsource/JsonFormatDetector.h"
#include "jsonsource/JsonReader.h"
#include "jsonsource/JsonSourceOptions.h"
#include "platform/TaskRunner.h"
#include "ui/pages/GuiTaskObserver.h"
#include "ui/framework/DataConvertController.h"
#include "ui/framework/DataConvertView.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QsciScintilla;

namespace tarnwick {

class TSourceSetOptions;

class TJsonSourceUIPackage : public TPartUIPackage {
public:
    // "SetType1To1" for the 1-to-1 wizard; any other set type disables the
    // file edit (the folder page chooses the file).
    explicit TJsonSourceUIPackage(std::string setType = "SetType1To1") : SetType(std::move(setType)) {}
    void BindControls(QWidget* dialog) override;

    std::string SetType;
    QLabel* lblDataFile = nullptr;
    QLineEdit* edtDataFile = nullptr;
    QComboBox* cbbShowAs = nullptr;
    QsciScintilla* edtFileContent = nullptr;
    QTreeWidget* tvNodes = nullptr;
    QComboBox* cbbSublevel = nullptr;
    QComboBox* cbbRecordOn = nullptr;
    QLabel* lblValueNode = nullptr;
    QLabel* lblRows = nullptr;
    QTableWidget* grdSheet = nullptr;
};

class TJsonSourceView : public TDataConvertView {
    Q_OBJECT
public:
    static constexpr int GridRows = 20;

    explicit TJsonSourceView(TJsonSourceUIPackage& package);
    ~TJsonSourceView() override;

    // A file chosen elsewhere (a download, a folder's first file): read on the
    // worker as a typed name is, then shown and told (OnChanged).
    void SetFileName(const QString& fileName);
    // A saved session's file: read on the worker, then shown with the
    // session's node, sublevel and Record On, untold (the options hold them).
    void OpenSaved(const QString& fileName, const std::string& dataItem, int sublevel, const std::string& recordOn);
    void SetDataItem(const std::string& path);
    void SetSublevel(int sublevel);
    void SetRecordOn(const std::string& recordOn);

    QString FileName() const;
    const std::string& DataItemPath() const { return DataItemPath_; }
    int Sublevel() const;
    std::string RecordOn() const;
    bool ValidateView() override;

    // The file edit is a name typed or browsed to; loads it when it names
    // something. `array`: the root's layout when the worker has told it.
    void LoadFile(std::optional<bool> array = std::nullopt);
    // True while a file the user chose is read on the worker before it is shown.
    bool Reading() const { return Reader_.Running() || ReadingFile; }
    // True while the page tells that it shows a file read on the worker, or a
    // node, sublevel or Record On chosen on it: the session's sample of a
    // record holding a large array then takes a while to turn into text.
    bool ShowingChoice() const { return Showing; }

signals:
    // From the line count worker, on the GUI thread.
    void rowsCounted(qint64 generation, qint64 rows);

private:
    void FileEdited();
    // The edit's name, read on the worker; a name set while a file is read is
    // read when that read ends (FileRead).
    void ShowNamed(const QString& fileName);
    // Reads the file the edit names on the worker, or says there is none.
    void ReadNamedFile();
    // Reads the file on the worker, then shows it (FileRead).
    void StartReading(const std::string& path);
    // A file that changed since it was read is read again on the worker and
    // shown anew; true then. The page's own reads stay on the GUI thread only
    // while the file's reading is cached.
    bool ReadAgainIfChanged();
    // The first reading of a file (a whole-document array is indexed then) ends.
    void FileRead(const QString& error);
    void FillPreview(const std::string& path);
    void BuildTree(bool array);
    void ListChildren(QTreeWidgetItem* node);
    void NodeExpanded(QTreeWidgetItem* node);
    void NodeSelected();
    void SublevelChanged();
    void RecordOnChanged();
    void ShowAsChanged();
    // Tells of what the page now shows (ShowingChoice).
    void NotifyShown(QObject* sender);
    void Reload(bool resetRecordOn);
    void FillGrid();
    void ExpandToPath(const std::string& path);
    std::string PathOf(QTreeWidgetItem* node) const;
    void SelectNode(QTreeWidgetItem* node);
    void ShowMessage(const QString& text);

    // Counting the records of a line-based file.
    void StartCount(const std::string& path);
    void CancelCount();

    TJsonSourceUIPackage& Ui;
    TJsonReader Reader;
    TJsonFormatDetector Detector;
    std::string DataItemPath_;
    bool ResetRecordOn = false;
    // A count's result is shown only while no other node was chosen since.
    std::atomic<qint64> CountGeneration{0};
    // Counts still running; a new node starts a new one and the old one's
    // result is dropped when it arrives.
    struct TCountRun;
    std::vector<std::unique_ptr<TCountRun>> CountRuns;
    bool ReadingFile = false;
    // The layout of the file the worker read: written there, taken after it ended.
    std::optional<bool> ReadArray;
    // A saved session's choices, made once its file is shown.
    struct TSavedChoices {
        QString File;
        std::string DataItem;
        int Sublevel = 1;
        std::string RecordOn;
    };
    std::optional<TSavedChoices> Saved;
    bool Showing = false;
    TGuiTaskObserver ReadObserver{this, [this](int, const QString& error) { FileRead(error); }};
    TTaskRunner Reader_{ReadObserver};
};

class TJsonSourceController : public TDataConvertController {
public:
    ~TJsonSourceController() override;
    // Hands the page a file chosen elsewhere (a download, a folder's first file).
    virtual void SetFileName(const std::string& fileName);
    TJsonSourceView& SourceView() const { return static_cast<TJsonSourceView&>(*View()); }

protected:
    void InitUI() override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;
    // Next waits for the sample still read on the worker.
    bool DoValidate() override;
    TJsonSourceOptions& SourceOptions() const;

private:
    // The session's sample (the column names and the first rows' exact values,
    // which the target step and its table proposal use) is read again only
    // when its settings or the file changed: a record holding a large array
    // takes a while to turn into text. The sample of what the page shows after
    // a file read on the worker, or after a node, sublevel or Record On chosen
    // on it, is read on a worker too, on a copy of the settings.
    struct TSample {
        std::string Key;
        std::vector<std::string> Names;
        TSampleRows Rows;
    };
    void SaveSample(TJsonSourceOptions& options);
    void StartSample(TJsonSourceOptions& options, std::string key);
    // Waits for the current sample on the worker and keeps it.
    void FinishSample();
    // The current sample is left to end by itself; its result is dropped.
    void DropSample();
    TSample Sample;
    struct TSampleRun {
        std::unique_ptr<TJsonSourceOptions> Copy;
        std::string Key;
        TJsonSourceOptions* For = nullptr;
        bool Failed = false;   // written by the worker, read after it ended
        // The run's own: a run dropped before its end was told takes the report with it.
        std::unique_ptr<QObject> Context;
        std::unique_ptr<TGuiTaskObserver> Observer;
        std::unique_ptr<TTaskRunner> Runner;
    };
    std::vector<std::unique_ptr<TSampleRun>> SampleRuns;
    TSampleRun* Current = nullptr;
};

// The source side of a 1-to-1 session: the one source's page.
class T1ItemSourceSetController : public TDataConvertController {
public:
    T1ItemSourceSetController();
    void SetOptions(TDataConvertModel* options) override;
    TJsonSourceController& Source() const { return *SourceController; }

protected:
    void InitUIForSubControllers() override;

private:
    TJsonSourceController* SourceController = nullptr;
};

} // namespace tarnwick
