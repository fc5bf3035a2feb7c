#pragma once
// The convert step's part: runs the session on a worker thread and shows its
// progress. The run reports through a convert outputer on the worker; the
// display keeps what arrived and puts it on screen at most 20 times a second,
// however fast the records go, so the window stays responsive.
#include "convert/Outputer.h"
#include "platform/TaskRunner.h"
#include "ui/pages/GuiTaskObserver.h"
#include "ui/framework/DataConvertController.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace tarnwick {

class TConvertSession;
class TConvertSessionExecutor;
class TDBLogon;

// The progress bar, percent, status and error labels and the output box of a
// run. Every Post... call is safe from any thread; the controls change only
// on the GUI thread, at the next tick.
class TRunDisplay : public QObject {
    Q_OBJECT
public:
    static constexpr int TickMs = 50;

    TRunDisplay(QProgressBar* bar, QLabel* status, QPlainTextEdit* output, QLabel* percent, QLabel* error,
                std::string unitWord = "records");

    void PostLine(const std::string& line);
    void PostStart(std::int64_t total);
    void PostPosition(std::int64_t position);
    void PostFinish(std::int64_t total, std::int64_t position, const std::string& statusText,
                    const std::string& errorText);
    void PostError(const std::string& errorText);
    // Empties the controls and what is pending (GUI thread).
    void Reset();
    // Puts what is pending on screen now (GUI thread).
    void Flush();
    // How many times the controls were changed since the last Reset.
    int Updates() const { return Updates_; }

private:
    struct TPending {
        std::vector<std::string> Lines;
        bool Started = false;
        std::int64_t Total = -1;
        std::int64_t Position = -1;
        bool Finished = false;
        std::string StatusText;
        std::string ErrorText;
        bool ErrorOnly = false;
    };
    void ShowPosition(std::int64_t position);

    QProgressBar* Bar;
    QLabel* Status;
    QPlainTextEdit* OutputBox;
    QLabel* Percent;
    QLabel* Error;
    std::string UnitWord;
    QTimer Ticker;
    std::mutex Lock;
    TPending Pending;
    std::int64_t Total = -1;
    std::chrono::steady_clock::time_point StartTime;
    int Updates_ = 0;
};

// The progress of the items of a set session, on a second bar: it moves once
// per item. Lives on the worker.
class TProgressBatchOutputer : public TBatchOutputer {
public:
    explicit TProgressBatchOutputer(TRunDisplay& display) : Display(display) {}
    void SetItemSource(const std::string& name) override;
    void SetItemStatus(const std::string& word) override;
    void SetItemRows(int count) override;
    void SetItemDest(const std::string& name) override;
    void Start() override;
    void SetItemCount(int count) override;
    void SetTotalRecords(long long count) override;
    void ShowMessage(const std::string& text) override;

private:
    void Update();

    TRunDisplay& Display;
    std::string CurrentSource;
    std::string CurrentDest;
    int DoneCount = 0;
    int CurrentRows = 0;
    int ItemTotal = 0;
};

// The windowed run's convert outputer: report lines go to the log file and
// the output box, the converter's events to the display. Lives on the worker.
class TProgressConvertOutputer : public TConvertOutputer {
public:
    explicit TProgressConvertOutputer(TRunDisplay& display) : Display(display) {}
    void Output(const std::string& text) override;
    void Clear() override { Display.Reset(); }
    void OutputError() override;
    void OutputMessage() override {}
    void OutputStart() override;
    void OutputEnd() override;
    void OutputProgress() override;

private:
    TRunDisplay& Display;
};

class TConvertSessionExecuteController : public QObject, public TDataConvertController {
    Q_OBJECT
public:
    TConvertSessionExecuteController();
    ~TConvertSessionExecuteController() override;

    void SetSession(TConvertSession* session) override { Session = session; }
    // Starts the run; false when it could not start. `ended` runs on the GUI
    // thread once the run has ended, with whether it succeeded.
    bool Execute(std::function<void(bool success)> ended);
    // The logon whose connection the run writes through and its test
    // statement: before each run, on the worker, the connection is tested and
    // reopened once when it fails; a run whose connection stays broken loads
    // nothing, ends as failed and says why in a box.
    void SetConnectionCheck(TDBLogon* logon, std::string testSql);
    // Ends the item in progress at its next record and starts no further item;
    // the main window's title says so.
    void Stop();
    bool Running() const { return Runner.Running(); }
    TRunDisplay* Display() const { return Display_.get(); }

protected:
    void InitUI() override;

private:
    void RunEnded(int outcome, const QString& error);

    TConvertSession* Session = nullptr;
    TDBLogon* Logon = nullptr;
    std::string TestSql;
    // Why the connection check before the run failed; written on the worker,
    // read once the run has ended.
    std::string CheckError;
    std::unique_ptr<TRunDisplay> Display_;
    std::unique_ptr<TProgressConvertOutputer> Outputer;
    std::unique_ptr<TRunDisplay> BatchDisplay;
    std::unique_ptr<TProgressBatchOutputer> BatchOutputer;
    std::unique_ptr<TConvertSessionExecutor> Executor;
    std::function<void(bool)> Ended;
    TGuiTaskObserver Observer{this, [this](int outcome, const QString& error) { RunEnded(outcome, error); }};
    TTaskRunner Runner{Observer};
};

} // namespace tarnwick
