#pragma once
// "Query": the SQL window. An editor on top and, below a splitter, either the
// result grid or the messages of the last run. A run substitutes the DEFINE
// values and asks the remaining macros, then opens the text as a query (the
// grid) or runs it as a script (row counts in the messages); the statement
// runs on the window's own worker, and Stop (or Esc) cancels it on the server.
#include "sqlconsole/core/SqlMruList.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;
class QsciScintilla;

namespace tarnwick {

class TConnection;
class TDBObjectFactory;
class TPanDBGrid;
class TSqlSession;
struct TSqlRowChange;
class TSqlEditTarget;
class TTextViewerForm;

class TSqlForm : public QWidget {
    Q_OBJECT
public:
    explicit TSqlForm(QWidget* parent = nullptr);
    ~TSqlForm() override;

    // The window connects on its own with the settings of the factory's connection.
    void SetFactory(TDBObjectFactory* factory);
    void SetConnectionSettings(const TConnection& source);
    // The editor's text becomes the file's; false (and a message) when it cannot be read.
    bool LoadFile(const QString& fileName);
    void SetSql(const QString& statement);
    // Starts a run of the selection, or of the whole text; nothing while a run is under way.
    void Run();
    // As a top-level window of its own, centred and modal; runs the statement.
    void RunModal();
    // Cancels the running statement.
    void Stop();

    bool Running() const { return Running_; }
    long long AffectedTotal() const { return AffectedTotal_; }
    double ElapsedMs() const { return ElapsedMs_; }
    TPanDBGrid& Grid() const { return *SqlGrid; }
    QsciScintilla& Editor() const { return *edtSql; }

    // The navigator's commands on the current record. Post applies its change
    // at once; a failure is shown above the grid and the change stays to be
    // mended or cancelled.
    void AddRecord();
    void DeleteRecord();
    void EditRecord();
    void PostRecord();
    void CancelRecord();
    // The text shown when an apply failed; empty when none.
    QString ApplyError() const;

    // The save and open dialogs, once asked for (they are shown with open()).
    void SaveSql();
    void OpenSqlFile();

signals:
    // A run (with its count) has ended.
    void runFinished();
    // A posted or deleted record's change has been applied, or failed.
    void applyFinished(bool applied);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildEditor();
    void BuildResultArea();
    void BuildToolBar();
    QAction* NewAction(const char* name, const QString& text, const QString& hint);

    void RunQuery(const std::string& sql, bool recordCount);
    void RunScript(const std::string& sql);
    void EndRun();
    void SetRunning(bool running);
    void SetInfo(const QString& text);
    void AppendInfo(const QString& line);
    void SetInfoError(bool error);
    void ShowGrid(bool grid);
    void DropFirstInfoLine();
    QString Seconds() const;
    void SaveToFile(const QString& fileName);
    void AddToMru(const QString& fileName);
    void ChooseGridFont();
    void FillRecentMenu(QMenu& menu);
    void Apply(int row, const TSqlRowChange& change);
    void ShowApplyError(const QString& message);
    void UpdateNavigator();
    void SetEditTarget(std::shared_ptr<const TSqlEditTarget> target);

    TSqlSession* Session;
    TSqlMruList SqlMruList;
    QToolBar* ToolBar = nullptr;
    QsciScintilla* edtSql = nullptr;
    QSplitter* Splitter = nullptr;
    QWidget* pnlGrid = nullptr;
    QToolBar* Navigator = nullptr;
    QLabel* lblReadOnly = nullptr;
    QLabel* lblApplyError = nullptr;
    QAction* navInsert = nullptr;
    QAction* navDelete = nullptr;
    QAction* navEdit = nullptr;
    QAction* navPost = nullptr;
    QAction* navCancel = nullptr;
    bool Applying = false;
    TPanDBGrid* SqlGrid = nullptr;
    QWidget* pnlInfo = nullptr;
    QPlainTextEdit* memInfo = nullptr;
    QStatusBar* SqlStatusBar = nullptr;
    QLabel* StatusPanel = nullptr;
    TTextViewerForm* TextViewer = nullptr;
    QPointer<QFileDialog> SaveDialog;
    QPointer<QFileDialog> OpenDialog;
    QAction* actRunSql = nullptr;
    QAction* actStop = nullptr;
    QAction* actClear = nullptr;
    QAction* actCopyGrid = nullptr;
    QAction* actPasteGrid = nullptr;
    QAction* actWrap = nullptr;

    QElapsedTimer Clock;
    long long AffectedTotal_ = 0;
    double ElapsedMs_ = 0;
    bool Running_ = false;
    bool InfoError = false;
};

} // namespace tarnwick
