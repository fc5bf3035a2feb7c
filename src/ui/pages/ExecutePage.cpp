/*
 * Carries a run's progress from the worker thread to the window. The worker-side outputers turn
 * converter and batch events into Post calls on a TRunDisplay, which only records them in a
 * mutex-guarded pending state. A 50 ms timer then calls Flush, which takes that state and updates
 * the bar, labels and output box. The controller wires the displays and outputers into the
 * executor in InitUI, starts the run on its task runner in Execute, and in RunEnded flushes once
 * more before calling back with the outcome.
 */
#include "ui/pages/ExecutePage.h"

#include "connection/DBLogon.h"
#include "convert/ConvertStatus.h"
#include "convert/ProgressMonitor.h"
#include "convert/SessionExecutor.h"
#include "session/ConvertSession.h"
#include "ui/framework/MessageService.h"
#include "ui/framework/PartUIPackages.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace tarnwick {
namespace {

// A progress bar takes an int; longer counts are scaled down together.
int BarValue(std::int64_t value, std::int64_t total)
{
    // Callers pass the same total for the range and for the value. So when the total exceeds
    // INT_MAX, both are divided by the same factor total / INT_MAX + 1. For example, a total of
    // 3,000,000,000 gives a divisor of 2, so the bar runs to 1,500,000,000 and keeps its
    // proportions.
    if (total <= INT_MAX)
        return static_cast<int>(value);
    return static_cast<int>(value / (total / INT_MAX + 1));
}

} // namespace

TRunDisplay::TRunDisplay(QProgressBar* bar, QLabel* status, QPlainTextEdit* output, QLabel* percent, QLabel* error,
                         std::string unitWord)
    : Bar(bar), Status(status), OutputBox(output), Percent(percent), Error(error), UnitWord(std::move(unitWord))
{
    if (Error) {
        QPalette palette = Error->palette();
        palette.setColor(QPalette::WindowText, Qt::blue);
        Error->setPalette(palette);
    }
    if (OutputBox)
        OutputBox->setMaximumBlockCount(20000);   // a run with many bad records stays light
    // The timer is created on the thread that builds the display, so Flush and every control
    // change run there. The Post calls never touch a widget.
    Ticker.setInterval(TickMs);
    connect(&Ticker, &QTimer::timeout, this, &TRunDisplay::Flush);
    Ticker.start();
}

void TRunDisplay::PostLine(const std::string& line)
{
    // Every Post call only writes Pending under the lock. Lines accumulate until the next Flush,
    // while positions and totals overwrite each other, so only the latest position reaches the
    // screen.
    const std::lock_guard<std::mutex> guard(Lock);
    Pending.Lines.push_back(line);
}

void TRunDisplay::PostStart(std::int64_t total)
{
    const std::lock_guard<std::mutex> guard(Lock);
    // A new start resets the position to 0, which is not negative, so the next Flush shows it even
    // if no progress arrives.
    Pending.Started = true;
    Pending.Total = total;
    Pending.Position = 0;
    Pending.Finished = false;
}

void TRunDisplay::PostPosition(std::int64_t position)
{
    const std::lock_guard<std::mutex> guard(Lock);
    Pending.Position = position;
}

void TRunDisplay::PostFinish(std::int64_t total, std::int64_t position, const std::string& statusText,
                             const std::string& errorText)
{
    const std::lock_guard<std::mutex> guard(Lock);
    // A finish wins over any position posted before the same tick, because Flush shows the finish
    // and skips ShowPosition.
    Pending.Finished = true;
    Pending.Total = total;
    Pending.Position = position;
    Pending.StatusText = statusText;
    Pending.ErrorText = errorText;
}

void TRunDisplay::PostError(const std::string& errorText)
{
    const std::lock_guard<std::mutex> guard(Lock);
    Pending.ErrorText = errorText;
    // The error is marked as standalone so Flush shows it even when no finish accompanies it.
    Pending.ErrorOnly = true;
}

void TRunDisplay::Reset()
{
    {
        const std::lock_guard<std::mutex> guard(Lock);
        // Pending is cleared under the lock, so nothing a worker posted before the reset survives
        // into the next run.
        Pending = TPending();
    }
    Total = -1;
    Updates_ = 0;
    if (OutputBox)
        OutputBox->clear();
    if (Bar) {
        Bar->setRange(0, 100);
        Bar->setValue(0);
    }
    for (QLabel* label : {Status, Percent, Error})
        if (label) {
            label->clear();
            label->setToolTip(QString());
        }
}

void TRunDisplay::ShowPosition(std::int64_t position)
{
    if (Bar) {
        // With an unknown total, the range grows to one past the position, so the bar keeps moving
        // without ever reading full.
        if (Total < 0)
            Bar->setRange(0, BarValue(position + 1, position + 1));
        Bar->setValue(std::clamp(BarValue(position, std::max(Total, position)), 0, Bar->maximum()));
    }
    QString totalText;
    // The percent label is set only for a known positive total; an unknown total shows the count
    // as "> position".
    if (Total > 0) {
        char percent[32];
        std::snprintf(percent, sizeof percent, "%.0f %%", static_cast<double>(position) * 100.0 / Total);
        if (Percent)
            Percent->setText(QString::fromLatin1(percent));
        totalText = QString::number(Total);
    } else {
        totalText = "> " + QString::number(position);
    }
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - StartTime).count();
    const double remaining =
        position > 0 && Total > 0 ? elapsed / (static_cast<double>(position) / Total) - elapsed : 0.0;
    const QString unit = QString::fromStdString(UnitWord);
    const QString text = QString::number(position) + " " + unit + " / " + totalText + " " + unit +
                         "    Elapsed: " + QString::fromStdString(FormatElapsed(elapsed)) +
                         "    Remaining: " + QString::fromStdString(FormatElapsed(std::max(0.0, remaining)));
    if (Status) {
        Status->setText(text);
        Status->setToolTip(text);
    }
}

void TRunDisplay::Flush()
{
    TPending pending;
    {
        const std::lock_guard<std::mutex> guard(Lock);
        // A tick with nothing posted returns without counting an update or touching any control.
        if (Pending.Lines.empty() && !Pending.Started && Pending.Position < 0 && !Pending.Finished &&
            !Pending.ErrorOnly)
            return;
        // The pending state is moved out, and Pending is reset while still under the lock. The
        // widget work then runs unlocked, so workers are never blocked by painting.
        pending = std::move(Pending);
        Pending = TPending();
    }
    ++Updates_;
    if (pending.Started) {
        StartTime = std::chrono::steady_clock::now();
        Total = pending.Total;
        if (Bar)
            Bar->setRange(0, Total < 0 ? 0 : BarValue(Total, Total));
    }
    if (pending.Finished) {
        Total = pending.Total;
        if (Bar) {
            // When the run never knew its total, the final position becomes the maximum, so the
            // bar ends full.
            const std::int64_t max = Total < 0 ? pending.Position : Total;
            Bar->setRange(0, BarValue(max, max));
            Bar->setValue(BarValue(pending.Position, max));
        }
        if (Total > 0 && Percent) {
            char percent[32];
            std::snprintf(percent, sizeof percent, "%.0f %%", static_cast<double>(pending.Position) * 100.0 / Total);
            Percent->setText(QString::fromLatin1(percent));
        }
        if (Status) {
            Status->setText(QString::fromStdString(pending.StatusText));
            Status->setToolTip(Status->text());
        }
        if (Error && !pending.ErrorText.empty()) {
            Error->setText(QString::fromStdString(pending.ErrorText));
            Error->setToolTip(Error->text());
        }
    } else if (pending.Position >= 0) {
        ShowPosition(pending.Position);
    }
    // A finish carries its own error text, so a standalone error is shown only when no finish came
    // in the same tick.
    if (pending.ErrorOnly && !pending.Finished && Error) {
        Error->setText(QString::fromStdString(pending.ErrorText));
        Error->setToolTip(Error->text());
    }
    if (OutputBox && !pending.Lines.empty()) {
        QStringList lines;
        for (const std::string& line : pending.Lines)
            lines << QString::fromStdString(line);
        // All lines of one tick are joined into a single append, so a burst of output costs one
        // update of the box.
        OutputBox->appendPlainText(lines.join('\n'));
    }
}

// ---- batch outputer, on the worker

void TProgressBatchOutputer::Start()
{
    CurrentSource.clear();
    CurrentDest.clear();
    DoneCount = 0;
    CurrentRows = 0;
    // A total of -1 puts the batch bar into busy mode until SetItemCount gives the item count.
    Display.PostStart(-1);
}

void TProgressBatchOutputer::SetItemCount(int count)
{
    ItemTotal = count;
    Display.PostStart(count);
}

void TProgressBatchOutputer::SetItemSource(const std::string& name)
{
    CurrentSource = name;
    CurrentDest.clear();
    CurrentRows = 0;
}

void TProgressBatchOutputer::SetItemStatus(const std::string& word)
{
    // Only items that did not report "Failed" count toward the batch position.
    if (word != "Failed")
        ++DoneCount;
    Update();
}

void TProgressBatchOutputer::SetItemRows(int count)
{
    CurrentRows = count;
    Update();
}

void TProgressBatchOutputer::SetItemDest(const std::string& name)
{
    CurrentDest = name;
    Update();
}

void TProgressBatchOutputer::Update()
{
    // Position is posted only once the current item has both a source and a destination name.
    // SetItemSource clears the destination, so an item's first updates stay silent until its
    // destination is known.
    if (!CurrentSource.empty() && !CurrentDest.empty())
        Display.PostPosition(DoneCount);
}

void TProgressBatchOutputer::SetTotalRecords(long long count)
{
    // The finish reports done items against the item count, together with the record total, for
    // example "3 files / 4 files    Total Records: 1200".
    Display.PostFinish(ItemTotal, DoneCount,
                       std::to_string(DoneCount) + " files / " + std::to_string(ItemTotal) + " files" +
                           "    Total Records: " + std::to_string(count),
                       "");
}

void TProgressBatchOutputer::ShowMessage(const std::string& text) { Display.PostError(text); }

// ---- outputer, on the worker

void TProgressConvertOutputer::Output(const std::string& text)
{
    Display.PostLine(text);
    // Each line goes to the display first, then through the base outputer.
    TOutputer::Output(text);
}

void TProgressConvertOutputer::OutputError() { Output(Status->LastError); }

void TProgressConvertOutputer::OutputStart() { Display.PostStart(Status->TotalRows); }

void TProgressConvertOutputer::OutputProgress() { Display.PostPosition(Status->ConvertedRows); }

void TProgressConvertOutputer::OutputEnd()
{
    std::string line = std::to_string(Status->ConvertedRows) + " records" + ",    Elapsed: " +
                       FormatElapsed(Status->ElapsedMs());
    if (!Status->SourceDesc.empty() && !Status->DestDesc.empty())
        line += ".    " + Status->SourceDesc + ",    " + Status->DestDesc;
    line += ".    ";
    if (Status->ErrorCount > 0)
        line += std::to_string(Status->ErrorCount) + " rows can not convert.";
    std::string notice;
    if (!Status->LastError.empty())
        notice = "Error, please see log.    ";
    notice += Status->Message;
    // The finish goes to the display, and the summary line also goes through Output, so it reaches
    // the output box and the base outputer as well.
    Display.PostFinish(Status->TotalRows, Status->ConvertedRows, line, notice);
    Output(line);
}

// ---- controller

TConvertSessionExecuteController::TConvertSessionExecuteController()
    : Executor(std::make_unique<TConvertSessionExecutor>())
{
}

TConvertSessionExecuteController::~TConvertSessionExecuteController()
{
    // The stop request and the wait keep the worker from touching the executor or the displays
    // after they are destroyed.
    Runner.RequestStop();
    Runner.Wait();
}

void TConvertSessionExecuteController::InitUI()
{
    TOutputUIPackage& ui = Package<TConvertExecuteUIPackage>().Output;
    Display_ = std::make_unique<TRunDisplay>(ui.pbConvert, ui.lblMessage, ui.memOutput, ui.lblPercent, ui.lblNotify);
    Outputer = std::make_unique<TProgressConvertOutputer>(*Display_);
    Executor->SetOutputer(Outputer.get());
    // A second display and outputer exist only for an N-item package whose batch output is a
    // progress bar. Otherwise the executor gets no batch outputer from this controller.
    if (auto* items = dynamic_cast<TNItemConvertExecuteUIPackage*>(UIPackage())) {
        if (auto* bar = dynamic_cast<TProgressBatchOutputUIPackage*>(items->BatchOutput.get())) {
            BatchDisplay = std::make_unique<TRunDisplay>(bar->pbBatch, bar->lblBatchMessage, nullptr,
                                                         bar->lblBatchPercent, bar->lblBatchNotify, "files");
            BatchOutputer = std::make_unique<TProgressBatchOutputer>(*BatchDisplay);
            Executor->SetBatchOutputer(BatchOutputer.get());
        }
    }
    // A windowed run keeps a copy of its session, so a failed run can be looked at later.
    Executor->KeepTemplateCopy = true;
}

bool TConvertSessionExecuteController::Execute(std::function<void(bool)> ended)
{
    // Execute fails when no session is set, when InitUI has not run yet (no outputer), or while a
    // run is still going. Runner.Wait then collects a run that has already ended.
    if (!Session || !Outputer || Runner.Running())
        return false;
    Runner.Wait();
    Ended = std::move(ended);
    Outputer->SetLogFile(Session->MiscOptions().LogFile);
    Outputer->Clear();
    if (BatchDisplay)
        BatchDisplay->Reset();
    Outputer->Output("Converting...");
    Executor->SetConvertSession(*Session);
    // CheckError is cleared before the worker starts, so RunEnded reports only this run's failed
    // check.
    CheckError.clear();
    Runner.Start([this](TTaskContext& context) {
        // The check talks to the server, so it runs here, not on the GUI thread.
        if (Logon && !Logon->CheckConnection(TestSql)) {
            CheckError = Logon->LastError().empty() ? "Can not connect to the database." : Logon->LastError();
            return static_cast<int>(TRunOutcome::Failed);
        }
        // The hook lets a stop request reach the executor while Execute runs, so Stop can end the
        // item in progress.
        const TScopedStopHook hook(context, [this] { Executor->Stop(); });
        Executor->Execute();
        return static_cast<int>(Executor->Outcome());
    });
    return true;
}

void TConvertSessionExecuteController::SetConnectionCheck(TDBLogon* logon, std::string testSql)
{
    Logon = logon;
    TestSql = std::move(testSql);
}

void TConvertSessionExecuteController::Stop()
{
    Runner.RequestStop();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(window))
            window->setWindowTitle(QStringLiteral("TarnwickConvert Stop"));
}

void TConvertSessionExecuteController::RunEnded(int outcome, const QString& error)
{
    // A run counts as successful only when the runner reported no error and the executor's outcome
    // is Success.
    const bool success = error.isEmpty() && outcome == static_cast<int>(TRunOutcome::Success);
    Runner.Wait();
    if (!error.isEmpty())
        Display_->PostLine(error.toStdString());
    // Both displays are flushed now, rather than at the next tick, so the final figures are on
    // screen before the message box and the callback.
    Display_->Flush();
    if (BatchDisplay)
        BatchDisplay->Flush();
    if (!CheckError.empty()) {
        QWidget* window = Package<TConvertExecuteUIPackage>().Output.memOutput;
        Messages().Error(window ? window->window() : nullptr, QStringLiteral("Tarnwick"),
                         QString::fromStdString(CheckError));
    }
    // Ended is moved out before it is called. A callback that starts another Execute can then
    // store its own callback without it being cleared, and a second RunEnded finds nothing to
    // call.
    if (auto ended = std::move(Ended))
        ended(success);
}

} // namespace tarnwick
