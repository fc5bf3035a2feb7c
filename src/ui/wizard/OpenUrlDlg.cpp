/*
 * The URL step's dialog builds its form, proposes a save file as the URL is typed, and downloads
 * through Runner. Observer passes the task's progress to Progress and its end to Ended. Busy
 * mirrors the busy override cursor, so it is set and restored in pairs. OnEnded holds the callback
 * for the download in flight. CheckNext is the Next path: it validates, then either reuses a bar
 * already full or downloads, and calls `passed` only after a complete download.
 */
#include "ui/wizard/OpenUrlDlg.h"

#include "jsonsource/FileDownloader.h"
#include "jsonsource/SourceTasks.h"
#include "log/Log.h"
#include "ui/framework/MessageService.h"

#include <QApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {
TOpenUrlDlg::TOpenUrlDlg(QWidget* parent) : TWizardDlg(parent)
{
    setObjectName(QStringLiteral("TOpenUrlDlg"));
    auto* layout = new QVBoxLayout(Work);
    auto* form = new QFormLayout;
    edtUrl = new QLineEdit;
    edtUrl->setObjectName(QStringLiteral("edtUrl"));
    edtSaveToFileName = new QLineEdit;
    edtSaveToFileName->setObjectName(QStringLiteral("edtSaveToFileName"));
    auto* urlLabel = new QLabel(QStringLiteral("&Url:"));
    urlLabel->setBuddy(edtUrl);
    auto* saveLabel = new QLabel(QStringLiteral("Save &To: "));
    saveLabel->setBuddy(edtSaveToFileName);
    form->addRow(urlLabel, edtUrl);
    form->addRow(saveLabel, edtSaveToFileName);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    btnSaveFile = new QPushButton(QStringLiteral("Save &File"));
    btnSaveFile->setObjectName(QStringLiteral("btnSaveFile"));
    btnStopSave = new QPushButton(QStringLiteral("S&top"));
    btnStopSave->setObjectName(QStringLiteral("btnStopSave"));
    btnStopSave->setToolTip(QStringLiteral("Stop Save"));
    btnStopSave->setEnabled(false);
    buttons->addWidget(btnSaveFile);
    buttons->addWidget(btnStopSave);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    auto* progress = new QHBoxLayout;
    pgSaveFile = new QProgressBar;
    pgSaveFile->setObjectName(QStringLiteral("pgSaveFile"));
    pgSaveFile->setTextVisible(false);
    pgSaveFile->setRange(0, 100);
    pgSaveFile->setValue(0);
    lblPercent = new QLabel;
    lblPercent->setObjectName(QStringLiteral("lblPercent"));
    lblPercent->setMinimumWidth(lblPercent->fontMetrics().horizontalAdvance(QStringLiteral("100 %")) + 8);
    progress->addWidget(pgSaveFile, 1);
    progress->addWidget(lblPercent);
    layout->addLayout(progress);
    lblMessage = new QLabel;
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblNotify = new QLabel;
    lblNotify->setObjectName(QStringLiteral("lblNotify"));
    lblNotify->setWordWrap(true);
    layout->addWidget(lblMessage);
    layout->addWidget(lblNotify);
    layout->addStretch(1);

    // textEdited fires only for typing, not for SetUrl, so a loaded session keeps its own save-to
    // name; each keystroke replaces the name with a new proposal.
    connect(edtUrl, &QLineEdit::textEdited, this, [this](const QString& url) {
        edtSaveToFileName->setText(ProposedFileName(url));
    });
    // Save File passes no end callback, so its result shows only in the labels.
    connect(btnSaveFile, &QPushButton::clicked, this, [this] {
        if (Check())
            Download({});
    });
    // Stop only asks the task to stop; the end still arrives through Ended, which resets the
    // buttons.
    connect(btnStopSave, &QPushButton::clicked, this, [this] { Runner.RequestStop(); });
}

TOpenUrlDlg::~TOpenUrlDlg()
{
    // The worker is stopped and joined before the members its observer calls into are destroyed; a
    // cursor still overridden by a download is restored.
    Runner.RequestStop();
    Runner.Wait();
    if (Busy)
        QApplication::restoreOverrideCursor();
}

QString TOpenUrlDlg::Url() const { return edtUrl->text(); }
QString TOpenUrlDlg::SaveToFileName() const { return edtSaveToFileName->text(); }
void TOpenUrlDlg::SetUrl(const QString& url) { edtUrl->setText(url); }
void TOpenUrlDlg::SetSaveToFileName(const QString& name) { edtSaveToFileName->setText(name); }

QString TOpenUrlDlg::ProposedFileName(const QString& url)
{
    QString name = url.section('/', -1);
    const qsizetype query = name.indexOf('?');
    if (query >= 0)
        name = name.left(query);
    if (name.isEmpty())
        name = QStringLiteral("a");
    const qsizetype dot = name.lastIndexOf('.');
    if (dot > 0)
        name = name.left(dot);
    return QString::fromStdString(GetAppDataFolder("Tarnwick")) + name + ".json";
}

bool TOpenUrlDlg::Check()
{
    if (edtUrl->text().trimmed().isEmpty()) {
        Messages().Information(this, windowTitle(), QStringLiteral("Please enter URL."));
        edtUrl->setFocus();
        return false;
    }
    if (edtSaveToFileName->text().trimmed().isEmpty()) {
        Messages().Information(this, windowTitle(), QStringLiteral("Please enter \"Save To\" filename."));
        edtSaveToFileName->setFocus();
        return false;
    }
    return true;
}

// A reset bar (0 of 100) is not full. Success sets 100 of 100, and progress reaching its total
// sets 1000 of 1000; both count as full.
bool TOpenUrlDlg::BarFull() const { return pgSaveFile->maximum() > 0 && pgSaveFile->value() == pgSaveFile->maximum(); }

void TOpenUrlDlg::SetIdle(bool idle)
{
    btnSaveFile->setEnabled(idle);
    btnNext->setEnabled(idle);
    btnStopSave->setEnabled(!idle);
    // Busy keeps the override cursor paired, so repeating the same state sets or restores nothing
    // twice.
    if (idle && Busy)
        QApplication::restoreOverrideCursor();
    else if (!idle && !Busy)
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    Busy = !idle;
}

void TOpenUrlDlg::Download(std::function<void(bool)> ended)
{
    // A request while a download runs is ignored and its callback is dropped; Wait joins a
    // finished earlier run before Runner starts again.
    if (Downloading())
        return;
    Runner.Wait();
    OnEnded = std::move(ended);
    pgSaveFile->setRange(0, 100);
    pgSaveFile->setValue(0);
    lblPercent->clear();
    lblNotify->clear();
    lblMessage->setText(QStringLiteral("Downloading..."));
    SetIdle(false);
    std::int64_t maxBytes = DefaultMaxDownloadMB << 20;
    // If reading the limit or starting the task throws, the error goes straight to Ended, which
    // restores the idle state and reports false to the callback.
    try {
        maxBytes = ReadMaxDownloadBytes(ConfigIniFileName());
        Runner.Start(DownloadTask(Url().trimmed().toStdString(), SaveToFileName().trimmed().toStdString(), maxBytes));
    } catch (const std::exception& error) {
        Ended(QString::fromStdString(error.what()));
    }
}

void TOpenUrlDlg::Progress(std::int64_t position, std::int64_t total)
{
    // Example: 250 of 1000 bytes sets the bar to 250 of 1000 and the label to "25 %". With an
    // unknown total (0 or less), only the byte count changes.
    if (total > 0) {
        pgSaveFile->setRange(0, 1000);
        pgSaveFile->setValue(static_cast<int>(position * 1000 / total));
        lblPercent->setText(QString::number(position * 100 / total) + " %");
        lblMessage->setText(QString::number(position) + " bytes / " + QString::number(total) + " bytes");
    } else {
        lblMessage->setText(QString::number(position) + " bytes");
    }
}

void TOpenUrlDlg::Ended(const QString& error)
{
    Runner.Wait();
    SetIdle(true);
    if (error.isEmpty()) {
        pgSaveFile->setRange(0, 100);
        pgSaveFile->setValue(100);
        lblPercent->setText(QStringLiteral("100 %"));
        lblMessage->setText("Saved to " + SaveToFileName());
    } else {
        TLog::Global().Error(error.toStdString());
        lblNotify->setText(error);
        lblNotify->setToolTip(error);
    }
    // OnEnded is moved out before the call, so each callback runs once and one that starts another
    // download keeps the new callback. It gets true only for success with a full bar.
    if (auto ended = std::move(OnEnded))
        ended(error.isEmpty() && BarFull());
}

void TOpenUrlDlg::CheckNext(std::function<void()> passed)
{
    if (!Check())
        return;
    const QString name = SaveToFileName().trimmed();
    // The file must already exist. Even so, it is downloaded again unless this dialog's bar shows
    // a complete download.
    if (!QFileInfo(name).isFile()) {
        Messages().Information(this, windowTitle(), "File " + name + " not exists.");
        edtSaveToFileName->setFocus();
        return;
    }
    const auto afterDownload = [this, passed](bool complete) {
        if (complete) {
            passed();
            return;
        }
        Messages().Information(this, windowTitle(), QStringLiteral("Download not complete, please try again."));
        edtSaveToFileName->setFocus();
    };
    if (BarFull())
        afterDownload(true);
    else
        Download(afterDownload);
}

} // namespace tarnwick
