/*
 * Builds the query window: an SQL editor, the result grid with its navigator, a messages area, a
 * toolbar and a status line. Run takes the selected or whole text, resolves its defines and
 * macros, classifies it as a query or a script, and posts the work to the session's worker; the
 * completion callbacks fill the grid or the messages area and the status. Edited grid rows become
 * row changes that Apply posts to the session's apply connection. The Running_ and Applying flags
 * keep one run or one apply going at a time and enable the navigator buttons. SQL files are opened
 * and saved through non-native dialogs and remembered in SqlMruList.
 */
#include "sqlconsole/SqlForm.h"

#include "sqlconsole/PanDBGrid.h"
#include "sqlconsole/SqlGridModel.h"
#include "sqlconsole/SqlSession.h"
#include "sqlconsole/TextViewerForm.h"
#include "sqlconsole/core/DefinedValuesParser.h"
#include "sqlconsole/core/SqlEditTarget.h"
#include "sqlconsole/core/SqlRunKind.h"

#include "connection/Connection.h"
#include "connection/Script.h"
#include "convert/DBObjectFactory.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "ui/framework/MessageService.h"
#include "ui/tablecreate/SqlView.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QItemSelectionModel>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace tarnwick {
namespace {

// Both the open and the save dialog show only this filter.
const QString kSqlFilter = QStringLiteral("Sql file (*.sql)");

// Failures of file commands: the message box the application's exception report shows.
void ReportFailure(QWidget* parent, const std::exception& error)
{
    // The message shows the exception's text under the application's title.
    Messages().Error(parent, QStringLiteral("Tarnwick"), QString::fromUtf8(error.what()));
}

// On the worker. On the second connection: a statement that cannot be
// planned there must not end the cursor's transaction.
std::shared_ptr<const TSqlEditTarget> FindEditTarget(TSqlSession& session, const std::vector<TSqlColumn>& columns,
                                                     const std::string& sql)
{
    // The target is shared read-only between the worker job and the grid model.
    return std::make_shared<const TSqlEditTarget>(TSqlEditTarget::Find(session.ApplyConnection(), columns, sql));
}

// What the query's job hands back: the columns and first rows of the cursor.
struct TOpened {
    // Set only when the whole result fitted in the first block; otherwise it is looked up in a
    // second job.
    std::shared_ptr<const TSqlEditTarget> Target;
    std::vector<TSqlColumn> Columns;
    TSqlGridRows Rows;
    // Known is the count of rows the fetcher has read, and AtEnd tells whether the cursor is
    // exhausted.
    long long Known = 0;
    bool AtEnd = false;
};

} // namespace

// The order matters: the grid needs the session, the toolbar's Clear action needs the editor, and
// UpdateNavigator does nothing until the navigator buttons exist.
TSqlForm::TSqlForm(QWidget* parent) : QWidget(parent), Session(new TSqlSession(this))
{
    setObjectName(QStringLiteral("SqlForm"));
    setWindowTitle(QStringLiteral("Query"));
    BuildEditor();
    BuildResultArea();
    BuildToolBar();

    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->addWidget(edtSql);
    auto* results = new QWidget(Splitter);
    auto* resultLayout = new QVBoxLayout(results);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->addWidget(pnlGrid);
    resultLayout->addWidget(pnlInfo);
    Splitter->addWidget(results);
    // Of any extra height, the results get two parts and the editor one.
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 2);

    SqlStatusBar = new QStatusBar(this);
    SqlStatusBar->setObjectName(QStringLiteral("SqlStatusBar"));
    SqlStatusBar->setSizeGripEnabled(false);
    StatusPanel = new QLabel(SqlStatusBar);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    SqlStatusBar->addWidget(StatusPanel, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(Splitter, 1);
    layout->addWidget(SqlStatusBar);

    TextViewer = new TTextViewerForm(this);
    // Clicking a memo or byte cell opens its text in the viewer.
    connect(SqlGrid, &TPanDBGrid::showText, TextViewer, &TTextViewerForm::ShowText);
    // The form starts with the messages area shown and Run enabled.
    ShowGrid(false);
    SetRunning(false);
}

TSqlForm::~TSqlForm()
{
    // The worker stops before the widgets its reports would reach go.
    delete Session;
    Session = nullptr;
}

// With this shortcut context a key works only while the focus is inside this form, so several
// forms do not fight over F8 or Esc. Adding the action to the form keeps its key working even when
// it is on no toolbar.
QAction* TSqlForm::NewAction(const char* name, const QString& text, const QString& hint)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    return action;
}

void TSqlForm::BuildEditor()
{
    edtSql = NewSqlView(this, QStringLiteral("edtSql"));
    edtSql->setReadOnly(false);
    edtSql->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The horizontal scroll bar follows the longest line instead of a fixed width.
    edtSql->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
    // With tracking on, the width grows as longer lines are shown, starting from 1 instead of a
    // fixed width.
    edtSql->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);
    // The text is handled as UTF-8, matching how files are read and written.
    edtSql->setUtf8(true);
    // Esc belongs to Stop.
    if (QsciCommand* cancel = edtSql->standardCommands()->boundTo(Qt::Key_Escape))
        cancel->setKey(0);

    edtSql->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edtSql, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(edtSql);
        menu.setObjectName(QStringLiteral("mnuSql"));
        menu.addAction(QStringLiteral("Cu&t"), QKeySequence::Cut, edtSql, &QsciScintilla::cut);
        menu.addAction(QStringLiteral("&Copy"), QKeySequence::Copy, edtSql, &QsciScintilla::copy);
        menu.addAction(QStringLiteral("&Paste"), QKeySequence::Paste, edtSql, &QsciScintilla::paste);
        menu.addAction(QStringLiteral("&Undo"), QKeySequence::Undo, edtSql, &QsciScintilla::undo);
        menu.addAction(QStringLiteral("Select &All"), QKeySequence::SelectAll, edtSql,
                       [this] { edtSql->selectAll(true); });
        menu.exec(edtSql->mapToGlobal(pos));
    });
}

void TSqlForm::BuildResultArea()
{
    pnlGrid = new QWidget(this);
    pnlGrid->setObjectName(QStringLiteral("pnlGrid"));
    SqlGrid = new TPanDBGrid(*Session, pnlGrid);
    Navigator = new QToolBar(pnlGrid);
    Navigator->setObjectName(QStringLiteral("Navigator"));
    Navigator->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Every move is clamped to the grid's rows, so Last passes INT_MAX and gets the last row; with
    // no rows a move does nothing. The current column is kept.
    const auto go = [this](int row) {
        const int rows = SqlGrid->Model().rowCount();
        if (rows == 0)
            return;
        row = std::clamp(row, 0, rows - 1);
        SqlGrid->setCurrentIndex(SqlGrid->Model().index(row, std::max(0, SqlGrid->currentIndex().column())));
    };
    // Without a current row, Prior aims at -1 and lands on row 0 by the clamp.
    const auto current = [this] { return SqlGrid->currentIndex().isValid() ? SqlGrid->currentIndex().row() : 0; };
    const auto nav = [this](const char* name, const QString& text, const QString& hint, auto slot) {
        QAction* action = Navigator->addAction(text, this, slot);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(hint);
        return action;
    };
    nav("navFirst", QStringLiteral("|<"), QStringLiteral("First"), [go] { go(0); });
    nav("navPrior", QStringLiteral("<"), QStringLiteral("Prior"), [go, current] { go(current() - 1); });
    nav("navNext", QStringLiteral(">"), QStringLiteral("Next"), [go, current] { go(current() + 1); });
    nav("navLast", QStringLiteral(">|"), QStringLiteral("Last"), [go] { go(INT_MAX); });
    navInsert = nav("navInsert", QStringLiteral("+"), QStringLiteral("Insert"), [this] { AddRecord(); });
    navDelete = nav("navDelete", QStringLiteral("-"), QStringLiteral("Delete"), [this] { DeleteRecord(); });
    navEdit = nav("navEdit", QStringLiteral("Edit"), QStringLiteral("Edit"), [this] { EditRecord(); });
    navPost = nav("navPost", QStringLiteral("Post"), QStringLiteral("Post"), [this] { PostRecord(); });
    navCancel = nav("navCancel", QStringLiteral("Cancel"), QStringLiteral("Cancel"), [this] { CancelRecord(); });
    // Refresh runs whatever the editor now holds (or its selection), not necessarily the statement
    // that produced the grid.
    nav("navRefresh", QStringLiteral("Refresh"), QStringLiteral("Refresh"), [this] { Run(); });
    // Shows why the result cannot be edited, once the edit target is known.
    lblReadOnly = new QLabel(Navigator);
    lblReadOnly->setObjectName(QStringLiteral("lblReadOnly"));
    lblReadOnly->setContentsMargins(8, 0, 0, 0);
    Navigator->addWidget(lblReadOnly);
    // Hidden until an apply fails; Run, Cancel and a successful apply hide it again.
    lblApplyError = new QLabel(pnlGrid);
    lblApplyError->setObjectName(QStringLiteral("lblApplyError"));
    lblApplyError->setWordWrap(true);
    lblApplyError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblApplyError->setStyleSheet(QStringLiteral("color: red"));
    lblApplyError->hide();
    // Each change to the model's rows or data re-enables the navigator buttons to match.
    connect(&SqlGrid->Model(), &QAbstractItemModel::dataChanged, this, [this] { UpdateNavigator(); });
    connect(&SqlGrid->Model(), &QAbstractItemModel::modelReset, this, [this] { UpdateNavigator(); });
    connect(&SqlGrid->Model(), &QAbstractItemModel::rowsInserted, this, [this] { UpdateNavigator(); });
    connect(&SqlGrid->Model(), &QAbstractItemModel::rowsRemoved, this, [this] { UpdateNavigator(); });
    // Leaving a changed record posts it, as moving off an edited row does in any grid.
    connect(SqlGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex&, const QModelIndex& previous) {
                if (previous.isValid() && SqlGrid->Model().HasChanges(previous.row()))
                    if (const auto change = SqlGrid->Model().PendingChange(previous.row()))
                        Apply(previous.row(), *change);
                UpdateNavigator();
            });

    actCopyGrid = NewAction("actCopyGrid", QStringLiteral("Copy"), QStringLiteral("Copy From Grid"));
    connect(actCopyGrid, &QAction::triggered, this, [this] { SqlGrid->CopySelection(); });
    actPasteGrid = NewAction("actPasteGrid", QStringLiteral("Paste"), QStringLiteral("Paste To Grid"));
    connect(actPasteGrid, &QAction::triggered, this, [this] {
        // An edit of the current field like any other: it waits for Post.
        if (SqlGrid->currentIndex().isValid())
            SqlGrid->Model().setData(SqlGrid->currentIndex(), QApplication::clipboard()->text(), Qt::EditRole);
    });
    SqlGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SqlGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(SqlGrid);
        menu.addAction(QStringLiteral("Font"), this, &TSqlForm::ChooseGridFont);
        menu.addAction(actCopyGrid);
        menu.addAction(actPasteGrid);
        // Paste is enabled anew each time the menu opens, by whether the result can be edited now.
        actPasteGrid->setEnabled(SqlGrid->Model().Editable());
        menu.exec(SqlGrid->viewport()->mapToGlobal(pos));
    });

    auto* gridLayout = new QVBoxLayout(pnlGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    // The error label sits between the navigator and the grid, so it is seen while the messages
    // area is hidden.
    gridLayout->addWidget(Navigator);
    gridLayout->addWidget(lblApplyError);
    gridLayout->addWidget(SqlGrid, 1);

    pnlInfo = new QWidget(this);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    memInfo = new QPlainTextEdit(pnlInfo);
    memInfo->setObjectName(QStringLiteral("memInfo"));
    memInfo->setReadOnly(true);
    memInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* infoLayout = new QVBoxLayout(pnlInfo);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    infoLayout->addWidget(memInfo);
}

void TSqlForm::BuildToolBar()
{
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    QAction* load = NewAction("actLoad", QStringLiteral("Open Sql File"), QStringLiteral("Open Sql File"));
    connect(load, &QAction::triggered, this, &TSqlForm::OpenSqlFile);
    QAction* save = NewAction("actSave", QStringLiteral("Save Sql"), QStringLiteral("Save Sql"));
    connect(save, &QAction::triggered, this, &TSqlForm::SaveSql);
    actClear = NewAction("actClear", QStringLiteral("Clear"), QStringLiteral("Clear Text"));
    connect(actClear, &QAction::triggered, edtSql, [this] { edtSql->clear(); });
    actRunSql = NewAction("actRunSql", QStringLiteral("Run"), QStringLiteral("Execute"));
    // Both F8 and F5 run.
    actRunSql->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
    connect(actRunSql, &QAction::triggered, this, &TSqlForm::Run);
    actStop = NewAction("actStop", QStringLiteral("Stop"), QStringLiteral("Stop the running statement"));
    // This works in the editor too because the editor's own Esc command is unbound.
    actStop->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(actStop, &QAction::triggered, this, &TSqlForm::Stop);
    actWrap = NewAction("actWrap", QStringLiteral("Word Wrap"), QStringLiteral("Word Wrap"));
    actWrap->setCheckable(true);
    connect(actWrap, &QAction::toggled, this,
            [this](bool on) { edtSql->setWrapMode(on ? QsciScintilla::WrapWord : QsciScintilla::WrapNone); });

    const auto add = [this](QAction* action, const char* buttonName) {
        ToolBar->addAction(action);
        // The buttons get names of their own so that they can be found by name.
        ToolBar->widgetForAction(action)->setObjectName(QString::fromLatin1(buttonName));
    };
    add(load, "tbLoad");
    // The files opened or saved lately, newest first.
    auto* recent = new QMenu(this);
    recent->setObjectName(QStringLiteral("mnuRecentSql"));
    // The menu is rebuilt each time it opens, so it always shows the list as stored now.
    connect(recent, &QMenu::aboutToShow, this, [this, recent] { FillRecentMenu(*recent); });
    auto* loadButton = qobject_cast<QToolButton*>(ToolBar->widgetForAction(load));
    loadButton->setMenu(recent);
    // A click on the button opens the file dialog; its arrow shows the recent files.
    loadButton->setPopupMode(QToolButton::MenuButtonPopup);
    add(save, "tbSave");
    add(actClear, "tbClear");
    ToolBar->addSeparator();
    add(actRunSql, "tbRun");
    add(actStop, "btnStop");
    ToolBar->addSeparator();
    add(actWrap, "btnWrap");
}

void TSqlForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    edtSql->setFocus();
}

void TSqlForm::SetFactory(TDBObjectFactory* factory)
{
    // Without a factory the connection settings stay as they were.
    if (factory)
        SetConnectionSettings(factory->GetConnection());
}

void TSqlForm::SetConnectionSettings(const TConnection& source)
{
    Session->SetConnectionSettings(source);
    // Connected while the user types; a failure here is reported by the first run's own try.
    Session->Post([this](TTaskContext&) { Session->EnsureOpen(); }, nullptr);
}

bool TSqlForm::LoadFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // The failure is reported and the editor text stays as it was.
        ReportFailure(this, Exception("Can not read " + fileName.toStdString() + ": " + file.errorString().toStdString()));
        return false;
    }
    // The whole file is read as UTF-8 and replaces the editor's text; the caller adds it to the
    // recent list.
    edtSql->setText(QString::fromUtf8(file.readAll()));
    return true;
}

void TSqlForm::SetSql(const QString& statement) { edtSql->setText(statement); }

void TSqlForm::RunModal()
{
    // The form leaves its parent and becomes a window modal to the whole application. Run is
    // started before show, so the query is under way when the window appears; show returns at
    // once.
    setParent(nullptr);
    setWindowFlags(Qt::Window);
    setWindowModality(Qt::ApplicationModal);
    resize(800, 600);
    if (QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Run();
    show();
}

void TSqlForm::OpenSqlFile()
{
    // The dialog is made once and reused, so it reopens in the folder last used. open returns at
    // once and fileSelected does the work.
    if (!OpenDialog) {
        OpenDialog = new QFileDialog(this, QStringLiteral("Open Sql File"), {}, kSqlFilter);
        OpenDialog->setObjectName(QStringLiteral("dlgOpenSql"));
        OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
        OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
        OpenDialog->setFileMode(QFileDialog::ExistingFile);
        OpenDialog->setDefaultSuffix(QStringLiteral("sql"));
        connect(OpenDialog, &QFileDialog::fileSelected, this, [this](const QString& name) {
            // Only a file that was read goes into the recent list.
            if (LoadFile(name))
                AddToMru(name);
        });
    }
    OpenDialog->open();
}

void TSqlForm::SaveSql()
{
    // An empty editor has nothing to save, and no dialog opens.
    if (edtSql->text().isEmpty())
        return;
    if (!SaveDialog) {
        SaveDialog = new QFileDialog(this, QStringLiteral("Save Sql"), {}, kSqlFilter);
        SaveDialog->setObjectName(QStringLiteral("dlgSaveSql"));
        SaveDialog->setOption(QFileDialog::DontUseNativeDialog);
        SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
        SaveDialog->setDefaultSuffix(QStringLiteral("sql"));
        connect(SaveDialog, &QFileDialog::fileSelected, this, &TSqlForm::SaveToFile);
    }
    SaveDialog->open();
}

void TSqlForm::SaveToFile(const QString& fileName)
{
    // QSaveFile writes to a temporary file and commit replaces the target, so a failed write
    // leaves the old file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(edtSql->text().toUtf8()) < 0 || !file.commit()) {
        ReportFailure(this, Exception("Can not write " + fileName.toStdString() + ": " + file.errorString().toStdString()));
        return;
    }
    // The recent list and the confirmation follow only a completed commit.
    AddToMru(fileName);
    Messages().Information(this, QStringLiteral("Tarnwick"), QStringLiteral("Sql File \"%1\" Saved").arg(fileName));
}

void TSqlForm::AddToMru(const QString& fileName)
{
    try {
        // The absolute path is stored so the recent menu can reopen the file whatever the current
        // folder is.
        SqlMruList.Add(QFileInfo(fileName).absoluteFilePath().toStdString());
    } catch (const std::exception& e) {
        ReportFailure(this, e);
    }
}

void TSqlForm::FillRecentMenu(QMenu& menu)
{
    menu.clear();
    std::vector<std::string> files;
    try {
        // A list that cannot be read leaves `files` empty, and the menu shows "(none)".
        files = SqlMruList.Items().Items();
    } catch (const std::exception&) {
        // An unreadable list offers nothing.
    }
    for (const std::string& file : files) {
        const QString name = QString::fromStdString(file);
        menu.addAction(name, this, [this, name] {
            // Picking an entry loads it and adds it to the recent list again.
            if (LoadFile(name))
                AddToMru(name);
        });
    }
    if (files.empty())
        menu.addAction(QStringLiteral("(none)"))->setEnabled(false);
}

void TSqlForm::ChooseGridFont()
{
    auto* dialog = new QFontDialog(SqlGrid->font(), this);
    dialog->setObjectName(QStringLiteral("dlgGridFont"));
    // The dialog deletes itself when closed. A larger font also widens the indicator column
    // through NoteRecordDrawn, but a smaller one never narrows it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFontDialog::fontSelected, SqlGrid, [this](const QFont& font) { SqlGrid->setFont(font); });
    dialog->open();
}

// The messages area: one colour for all its text.
void TSqlForm::SetInfoError(bool error)
{
    InfoError = error;
    QPalette palette = memInfo->palette();
    // Red while the area shows an error, black otherwise.
    palette.setColor(QPalette::Text, error ? Qt::red : Qt::black);
    memInfo->setPalette(palette);
}

void TSqlForm::SetInfo(const QString& text) { memInfo->setPlainText(text); }

void TSqlForm::AppendInfo(const QString& line)
{
    // The first line replaces the empty document instead of being appended after its empty first
    // paragraph.
    if (memInfo->document()->isEmpty())
        memInfo->setPlainText(line);
    else
        memInfo->appendPlainText(line);
}

void TSqlForm::DropFirstInfoLine()
{
    const QString text = memInfo->toPlainText();
    // Removes the "Executing..." line: "Executing...\nboom" becomes "boom", and a single line
    // without a line end leaves nothing.
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    memInfo->setPlainText(end < 0 ? QString() : text.mid(end + 1));
}

void TSqlForm::ShowGrid(bool grid)
{
    // Only one of the grid and the messages area is shown at a time.
    pnlGrid->setVisible(grid);
    pnlInfo->setVisible(!grid);
}

QString TSqlForm::Seconds() const
{
    // 1234 ms gives "1.234" with the locale's decimal sign, in the shortest form that keeps the
    // value.
    return QLocale().toString(ElapsedMs_ / 1000.0, 'g', QLocale::FloatingPointShortest);
}

void TSqlForm::SetRunning(bool running)
{
    Running_ = running;
    actRunSql->setEnabled(!running);
    actStop->setEnabled(running);
    UpdateNavigator();
}

void TSqlForm::UpdateNavigator()
{
    // Model signals can come before BuildResultArea has made the buttons.
    if (!navInsert)
        return;
    const TSqlGridModel& model = SqlGrid->Model();
    const int row = SqlGrid->currentIndex().isValid() ? SqlGrid->currentIndex().row() : -1;
    // Nothing can be changed while a run or an apply is under way, or when the result is not
    // editable. Insert also needs every row read, and Delete and Edit a current row not already
    // deleted.
    const bool idle = !Running_ && !Applying && model.Editable();
    navInsert->setEnabled(idle && model.AllRowsKnown());
    navDelete->setEnabled(idle && row >= 0 && !model.IsDeleted(row));
    navEdit->setEnabled(idle && row >= 0 && !model.IsDeleted(row));
    // Also while a cell editor is open: its text becomes a change only when it closes.
    navPost->setEnabled(idle && row >= 0);
    navCancel->setEnabled(idle && row >= 0);
}

// Empty while the label is hidden, so a successful apply or a new run reads as no error.
QString TSqlForm::ApplyError() const { return lblApplyError->isVisible() ? lblApplyError->text() : QString(); }

void TSqlForm::ShowApplyError(const QString& message)
{
    // The messages area is hidden behind the grid: the message shows above the grid as well.
    AppendInfo(message);
    // A blank line ends the message; the whole messages area turns red.
    AppendInfo(QString());
    SetInfoError(true);
    lblApplyError->setText(message);
    lblApplyError->show();
}

void TSqlForm::AddRecord()
{
    // A pending cell edit is committed before the new row is added. AddRecord returns a negative
    // row when it adds none; otherwise the new row becomes current, is scrolled into view and
    // opens its first cell for editing.
    SqlGrid->CommitEdit();
    const int row = SqlGrid->Model().AddRecord();
    if (row < 0)
        return;
    SqlGrid->setCurrentIndex(SqlGrid->Model().index(row, 0));
    SqlGrid->scrollTo(SqlGrid->currentIndex());
    SqlGrid->edit(SqlGrid->currentIndex());
}

void TSqlForm::EditRecord()
{
    if (SqlGrid->currentIndex().isValid())
        SqlGrid->edit(SqlGrid->currentIndex());
}

void TSqlForm::CancelRecord()
{
    // Committing first makes the editor's text part of the changes that are dropped; an editor
    // left open would bring it back as a change when it closed.
    SqlGrid->CommitEdit();
    if (SqlGrid->currentIndex().isValid())
        SqlGrid->Model().CancelChanges(SqlGrid->currentIndex().row());
    lblApplyError->hide();
    UpdateNavigator();
}

void TSqlForm::PostRecord()
{
    // Committing first puts the typed text into the pending change.
    SqlGrid->CommitEdit();
    if (!SqlGrid->currentIndex().isValid())
        return;
    const int row = SqlGrid->currentIndex().row();
    try {
        // No pending change means nothing is applied. Errors while building the change show here;
        // errors of the apply itself come back through Apply's completion.
        if (const auto change = SqlGrid->Model().PendingChange(row))
            Apply(row, *change);
    } catch (const std::exception& e) {
        ShowApplyError(QString::fromUtf8(e.what()));
    }
}

void TSqlForm::DeleteRecord()
{
    SqlGrid->CommitEdit();
    if (!SqlGrid->currentIndex().isValid())
        return;
    const int row = SqlGrid->currentIndex().row();
    // Only a Yes answer deletes.
    if (Messages().Question(this, QStringLiteral("Tarnwick"), QStringLiteral("Delete record?")) != TMessageAnswer::Yes)
        return;
    try {
        if (const auto change = SqlGrid->Model().DeleteChange(row))
            Apply(row, *change);
        else
            SqlGrid->Model().CancelChanges(row);   // a record not inserted yet just goes
    } catch (const std::exception& e) {
        ShowApplyError(QString::fromUtf8(e.what()));
    }
}

void TSqlForm::Apply(int row, const TSqlRowChange& change)
{
    // A result without an edit target cannot be applied to, and nothing happens.
    const std::shared_ptr<const TSqlEditTarget> target = SqlGrid->Model().EditTarget();
    if (!target)
        return;
    // Applying disables the navigator and blocks Run until the completion clears it.
    Applying = true;
    UpdateNavigator();
    // The change is copied into the job and runs on the apply connection, apart from the cursor's
    // connection.
    Session->Post(
        [this, target, change](TTaskContext&) {
            TConnection& connection = Session->ApplyConnection();
            switch (change.Kind) {
            case TSqlRowChange::TKind::Update:
                target->Update(connection, change.Old, change.New, change.Columns);
                break;
            case TSqlRowChange::TKind::Insert:
                target->Insert(connection, change.New, change.Columns);
                break;
            case TSqlRowChange::TKind::Delete:
                target->Delete(connection, change.Old);
                break;
            }
        },
        [this, row, change](const QString& error) {
            Applying = false;
            if (error.isEmpty()) {
                lblApplyError->hide();
                // The model is told about the row index captured when the apply was posted.
                SqlGrid->Model().ChangeApplied(row, change);
            } else {
                ShowApplyError(error);
            }
            UpdateNavigator();
            // Listeners learn whether the apply succeeded.
            emit applyFinished(error.isEmpty());
        });
}

void TSqlForm::Stop()
{
    // Only a run can be stopped here; an apply under way is not.
    if (Running_)
        Session->Stop();
}

void TSqlForm::Run()
{
    // An apply under way still belongs to the result on show.
    if (Running_ || Applying)
        return;
    // Elapsed time, affected count, status, read-only reason, apply error and grid are reset
    // before anything is posted, so the window shows "Executing..." on the messages area.
    ElapsedMs_ = 0;
    AffectedTotal_ = 0;
    Clock.start();
    StatusPanel->clear();
    lblReadOnly->clear();
    lblApplyError->hide();
    SetInfoError(false);
    SetInfo(QStringLiteral("Executing..."));
    SqlGrid->Model().Clear();
    ShowGrid(false);

    // A selection runs alone; otherwise the whole editor text runs.
    const QString text = edtSql->hasSelectedText() ? edtSql->selectedText() : edtSql->text();
    std::vector<std::string> lines = SplitSqlLines(text.toStdString());
    // The parser works on `lines`, which are joined back afterwards: defines are read, their
    // references replaced, the define lines removed, then macro values asked for. A cancelled
    // input gives an empty value.
    TDefinedValuesParser parser(lines);
    parser.AskValue = [this](const std::string& name) {
        const std::optional<QString> value =
            Messages().InputText(this, QStringLiteral("Set Value"),
                                 QStringLiteral("Enter value for \"%1\"").arg(QString::fromStdString(name)));
        return value ? value->toStdString() : std::string();
    };
    parser.ParseDefines();
    parser.ReplaceReferences();
    parser.RemoveDefineLines();
    parser.AskMacros();
    const std::string sql = JoinSqlLines(lines);
    // The final statement text, after all replacements, goes to the debug log.
    TLog::Global().Debug(sql);

    SetRunning(true);
    // A query opens a cursor for the grid; anything else runs as a script. RecordCount asks for
    // the total count of a query's rows.
    const TSqlRunKind kind = ClassifySqlRun(sql);
    if (kind.Query)
        RunQuery(sql, kind.RecordCount);
    else
        RunScript(sql);
}

void TSqlForm::RunQuery(const std::string& sql, bool recordCount)
{
    // The worker fills this shared object and the completion reads it after the job.
    auto opened = std::make_shared<TOpened>();
    Session->Post(
        [this, sql, opened](TTaskContext&) {
            Session->EnsureOpen();
            TSqlRowFetcher& fetcher = Session->Fetcher();
            fetcher.Open(sql);
            opened->Columns = fetcher.Columns();
            // Only the first block of rows is read; the rest is fetched as the grid needs it.
            opened->Rows = ReadGridRows(fetcher, 0, TSqlGridModel::kBlockRows);
            opened->Known = fetcher.KnownRows();
            opened->AtEnd = fetcher.AtEnd();
            // A result that fits in the grid's first block is all here: ending the
            // cursor's transaction now frees the locks it holds (a table browsed
            // in the window could not be altered or dropped meanwhile). Whether
            // it can be edited is known at once; a long result shows its first
            // rows before that is looked up.
            if (opened->AtEnd && opened->Known <= TSqlGridModel::kBlockRows) {
                fetcher.Close();
                opened->Target = FindEditTarget(*Session, opened->Columns, sql);
            }
        },
        [this, opened, recordCount, sql](const QString& error) {
            // The time is taken when the first block arrives; the later count does not add to it.
            ElapsedMs_ = static_cast<double>(Clock.elapsed());
            if (!error.isEmpty()) {
                // The error replaces "Executing..." in red, and EndRun shows the messages area
                // with the time.
                DropFirstInfoLine();
                AppendInfo(error);
                SetInfoError(true);
                EndRun();
                return;
            }
            DropFirstInfoLine();
            // Columns and rows are moved into the model, so `opened` no longer holds them.
            SqlGrid->Model().Attach(std::move(opened->Columns), std::move(opened->Rows), opened->Known, opened->AtEnd);
            ShowGrid(true);
            SqlGrid->FitColumns();
            if (opened->Target) {
                SetEditTarget(opened->Target);
            } else {
                // The second lookup takes its columns from the model, since those of `opened` were
                // moved. Its result is used only when it succeeded, found a target and the grid
                // still shows a result (a new Run clears it).
                auto target = std::make_shared<std::shared_ptr<const TSqlEditTarget>>();
                Session->Post([this, target, sql, columns = SqlGrid->Model().Columns()](
                                  TTaskContext&) { *target = FindEditTarget(*Session, columns, sql); },
                              [this, target](const QString& targetError) {
                                  if (targetError.isEmpty() && *target && SqlGrid->Model().HasResult())
                                      SetEditTarget(*target);
                              });
            }
            // When no count is wanted, or all rows were read so that Known is the count, the run
            // ends here.
            if (!recordCount || opened->AtEnd) {
                if (recordCount)
                    StatusPanel->setText(QStringLiteral("%1 record(s)  ").arg(opened->Known) + Seconds() + " second(s)");
                else
                    StatusPanel->setText(Seconds() + " second(s)");
                SetRunning(false);
                emit runFinished();
                return;
            }
            // The first rows show now; the count follows on the worker.
            StatusPanel->setText(QStringLiteral("Counting...  ") + Seconds() + " second(s)");
            // The run stays under way (Run disabled, Stop enabled) until the count is done; a
            // failed count just shows the time.
            auto total = std::make_shared<long long>(0);
            Session->Post([this, total](TTaskContext&) { *total = Session->Fetcher().CountAll(); },
                          [this, total](const QString& countError) {
                              if (countError.isEmpty()) {
                                  SqlGrid->Model().SetTotalRows(*total);
                                  StatusPanel->setText(QStringLiteral("%1 record(s)  ").arg(*total) + Seconds()
                                                       + " second(s)");
                              } else {
                                  StatusPanel->setText(Seconds() + " second(s)");
                              }
                              SetRunning(false);
                              emit runFinished();
                          });
        });
}

void TSqlForm::SetEditTarget(std::shared_ptr<const TSqlEditTarget> target)
{
    // The reason why the result cannot be edited shows next to the navigator.
    lblReadOnly->setText(QString::fromStdString(target->ReadOnlyReason));
    SqlGrid->Model().SetEditTarget(std::move(target));
    UpdateNavigator();
}

void TSqlForm::RunScript(const std::string& sql)
{
    auto affected = std::make_shared<long long>(0);
    Session->Post(
        [this, sql, affected](TTaskContext& context) {
            Session->EnsureOpen();
            // The cursor is closed before the script runs on the session's connection.
            Session->Fetcher().Close();
            TConnection& connection = Session->Connection();
            TScript script(connection);
            script.SQL = sql;
            script.AfterStatement = [this, affected, &context](const std::string&, const TResult& result) {
                // Only statements that return no fields count, e.g. INSERT, UPDATE or DELETE.
                if (result.FieldCount() == 0 && result.RowsAffected() > 0) {
                    *affected += result.RowsAffected();
                    // Progress shows only when the running total lands on a multiple of 1000:
                    // single-row statements report at 1000, 2000, while one of 1500 rows after
                    // none reports nothing.
                    if (*affected % 1000 == 0) {
                        const long long total = *affected;
                        // The worker cannot touch widgets, so the text is queued to the form's
                        // thread; Running_ keeps a late message from overwriting the final
                        // messages.
                        QMetaObject::invokeMethod(
                            this,
                            [this, total] {
                                if (Running_)
                                    SetInfo(QStringLiteral("Executing... %1 Affected").arg(total));
                            },
                            Qt::QueuedConnection);
                    }
                }
                // A stop is noticed between statements, not during one.
                if (context.StopRequested())
                    throw Exception("The script was stopped.");
            };
            try {
                // On any failure the connection is closed and reopened, and the failure then goes
                // on to the completion.
                script.Execute();
            } catch (const std::exception&) {
                // A fresh session: nothing of the failed statement (an aborted
                // transaction, a lock) stays behind for the next run.
                connection.Close();
                try {
                    connection.Open();
                } catch (const std::exception&) {
                    // The next run opens it, and reports what stops it.
                }
                throw;
            }
        },
        [this, affected](const QString& error) {
            // The count includes statements run before a failure.
            AffectedTotal_ = *affected;
            ElapsedMs_ = static_cast<double>(Clock.elapsed());
            DropFirstInfoLine();
            // An error is shown in red with a blank line after it, before the totals EndRun adds.
            if (!error.isEmpty()) {
                AppendInfo(error);
                AppendInfo(QString());
                SetInfoError(true);
            }
            EndRun();
        });
}

void TSqlForm::EndRun()
{
    // A query that failed shows "0 Affected", as its count is never set.
    ShowGrid(false);
    AppendInfo(QStringLiteral("%1 Affected").arg(AffectedTotal_));
    AppendInfo(Seconds() + " seconds. ");
    SetRunning(false);
    emit runFinished();
}

} // namespace tarnwick
