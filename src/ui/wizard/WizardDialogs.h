#pragma once
// The step dialogs of the import wizards. Each has the step side bar, a work
// area with the controls its page parts bind by name, and Back / Next /
// Cancel; the wizard listens to their notices and decides what comes next.
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QGridLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace tarnwick {

class TWizardDlg : public QDialog {
    Q_OBJECT
public:
    explicit TWizardDlg(QWidget* parent = nullptr);

    // The steps as "name=description", and this dialog's own position.
    void SetSteps(const QStringList& steps, int current);
    QWidget* WorkArea() const { return Work; }
    QPushButton* BackButton() const { return btnBack; }
    QPushButton* NextButton() const { return btnNext; }
    QPushButton* CancelButton() const { return btnCancel; }

signals:
    void backClicked();
    void nextClicked();
    // The dialog is closing, whatever the cause.
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override { close(); }
    // Adds a button before Back.
    QPushButton* AddButton(const char* name, const QString& text);

    QListWidget* wimg1;
    QWidget* Work;
    QPushButton* btnBack;
    QPushButton* btnNext;
    QPushButton* btnCancel;
    QLayout* ButtonRow;
};

// The JSON source step.
class TOpenJsonDlg : public TWizardDlg {
    Q_OBJECT
public:
    explicit TOpenJsonDlg(QWidget* parent = nullptr);
};

// The target step: the destination table and, below it, the columns map.
class TSetTableDlg : public TWizardDlg {
    Q_OBJECT
public:
    explicit TSetTableDlg(QWidget* parent = nullptr);
    // While the wizard's connection opens: a note says so, and the schema and
    // table choice and Next are off.
    void SetConnecting(bool connecting);
    // While a catalogue read runs: the choices and Next are off.
    void SetReading(bool reading);

private:
    void UpdateEnabled();

    QLabel* lblConnecting;
    QList<QWidget*> CatalogueControls;
    QList<QWidget*> ChoiceControls;   // the catalogue's and the load type and update key
    QPointer<QWidget> Focused;        // before a read turned the choices off
    bool Connecting = false;
    bool Reading = false;
};

// The summary step: the session's description, the rows to convert, the
// error limit, the log file and a preview of the first rows.
class TPreviewSummaryDlg : public TWizardDlg {
    Q_OBJECT
public:
    explicit TPreviewSummaryDlg(QWidget* parent = nullptr);
    void ShowSummary(const QString& description);
};

// The convert step: Back, Stop, Save Session, View and Close around the output.
class TOutputDlg : public TWizardDlg {
    Q_OBJECT
public:
    explicit TOutputDlg(QWidget* parent = nullptr);

    void BeginRun();
    void EndRun();
    bool Running() const { return Running_; }
    // Closes without asking (the wizard closing all its steps).
    void ForceClose();

    // "Close" and the window's close ask this first; no handler lets it close.
    std::function<bool()> OnCloseQuery;
    // Closing while a run goes asks this (the wizard stops the run when it says yes).
    std::function<bool()> OnCloseWhileRunning;

signals:
    void stopClicked();
    void saveSessionClicked();
    void viewClicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* btnStop;
    QPushButton* btnSaveSession;
    QPushButton* btnView;
    QPushButton* btnClose;
    bool Running_ = false;
    bool CloseAllowed = false;
};

// The convert step of a set: a second bar for the items.
class TOutputAllDlg : public TOutputDlg {
    Q_OBJECT
public:
    explicit TOutputAllDlg(QWidget* parent = nullptr);
};

// The folder step of the N-to-1 wizard.
class TOpenFolderDlg : public TWizardDlg {
    Q_OBJECT
public:
    // `filters`: masks separated by ";" (double quotation marks group one).
    explicit TOpenFolderDlg(const QString& filters, QWidget* parent = nullptr);
};

// "Select Convert Type": where the one source comes from.
class TSelectSourceFileTypeDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSelectSourceFileTypeDlg(QWidget* parent = nullptr);
    // "File" or "Url".
    QString StoreKind() const;
};

} // namespace tarnwick
