/*
 * Shows a JSON file as a tree of nodes, a head-and-tail text preview and a grid of its first
 * records. A file's first reading and layout tests run on Reader_'s worker, and FileRead, back on
 * the GUI thread, fills the preview and tree and restores a saved session's choices. Selecting,
 * expanding or changing a level calls Reload, which reads the first rows synchronously; for a
 * line-based file of unknown size, Reload also starts a line count tagged with a generation. The
 * controller reads the sample on its own worker into a copy of the options, and takes the result
 * when it is done or when validation needs it.
 */
#include "ui/pages/JsonSourcePage.h"

#include "jsonsource/JsonNodeCache.h"
#include "jsonsource/JsonSourceOptions.h"
#include "jsonsource/LineCounter.h"
#include "jsonsource/SourceSetOptions.h"
#include "jsonsource/SourceTasks.h"
#include "ui/framework/MessageService.h"
#include "ui/pages/PageUtil.h"

#include <QApplication>
#include <QScopeGuard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>
#include <type_traits>
#include <typeinfo>

namespace tarnwick {
namespace {

// At most this many children of a node are listed; a 21st child that is a "{}" record becomes a
// "..." entry.
constexpr int kMaxChildren = 20;
// The preview reads this many bytes from the head, and as many from the tail.
constexpr qint64 kPreviewBytes = 100000;
constexpr int kHeadLines = 80;
constexpr int kTailLines = 20;
constexpr int kWholeLines = 100;
// Placed between the head and the tail, or after a head that was cut.
const char* const kEllipsis = "\r\n\r\n...\r\n\r\n\r\n";

bool FileExists(const QString& name)
{
    return QFileInfo(name).isFile();
}

// Splits at line feeds, keeping each line's own end.
QList<QByteArray> LinesOf(const QByteArray& bytes)
{
    // E.g. "a\nb" gives "a\n" and "b". A trailing line feed adds no empty line, and empty input
    // gives no lines.
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        lines.append(bytes.mid(start, end - start));
        start = end;
    }
    return lines;
}

// The kind of node a tree entry stands for in a path.
bool IsIndexedNode(const QString& text)
{
    // "{}" and "..." entries are addressed by their index in the parent, not by their text.
    return text == QLatin1String("{}") || text == QLatin1String("...");
}

// Whether the tree's root is an array: the file starts one, or holds a
// record per line or per few lines. The line tests read up to a record's
// longest line, which takes a while when a large document is written on one line.
bool ArrayLayout(TJsonFormatDetector& detector, const std::string& path)
{
    // An empty file is never an array; the first-line test runs before the line tests.
    return std::filesystem::file_size(path) > 0 &&
           (FirstLineStartsArray(path) || detector.IsOneObjectPerLine(path) || detector.IsMultiLineObjects(path));
}

// Runs one line count and hands its result, tagged, back to the view.
class TCountObserver : public TTaskObserver {
public:
    TCountObserver(TJsonSourceView& view, qint64 generation) : View(view), Generation(generation) {}
    void TaskStarted() override {}
    void TaskProgress(std::int64_t position, std::int64_t total) override
    {
        // Only the final report, where the position reaches a known total, is sent as the count.
        // The signal reaches the view through its connection on the view's thread.
        if (total >= 0 && position == total)
            emit View.rowsCounted(Generation, position);
    }
    void TaskMessage(const std::string&) override {}
    void TaskFinished(int) override {}
    void TaskFailed(std::exception_ptr) override {}

private:
    TJsonSourceView& View;
    // The generation that was current when the count began; the view ignores results from older
    // ones.
    qint64 Generation;
};

} // namespace

// A count runner with its own observer; both live until the count has ended.
struct TJsonSourceView::TCountRun {
    std::unique_ptr<TCountObserver> Observer;
    std::unique_ptr<TTaskRunner> Runner;
};

void TJsonSourceUIPackage::BindControls(QWidget* dialog)
{
    lblDataFile = FindControl<QLabel>(dialog, "lblDataFile");
    edtDataFile = FindControl<QLineEdit>(dialog, "edtDataFile");
    cbbShowAs = FindControl<QComboBox>(dialog, "cbbShowAs");
    edtFileContent = FindControl<QsciScintilla>(dialog, "edtFileContent");
    tvNodes = FindControl<QTreeWidget>(dialog, "tvNodes");
    cbbSublevel = FindControl<QComboBox>(dialog, "cbbSublevel");
    cbbRecordOn = FindControl<QComboBox>(dialog, "cbbRecordOn");
    lblValueNode = FindControl<QLabel>(dialog, "lblValueNode");
    lblRows = FindControl<QLabel>(dialog, "lblRows");
    grdSheet = FindControl<QTableWidget>(dialog, "grdSheet");
}

TJsonSourceView::TJsonSourceView(TJsonSourceUIPackage& package) : Ui(package)
{
    // Only a one-to-one set lets the user type the file name; other set types get it through
    // SetFileName.
    Ui.edtDataFile->setEnabled(Ui.SetType == "SetType1To1");
    // The grid shows each value's start: a record holding a large array is
    // shown without reading the whole array.
    Reader.DisplayChars = static_cast<std::size_t>(kCellChars);
    // Choices are added only when the form has none, so choices defined with the dialog are kept.
    if (Ui.cbbShowAs->count() == 0)
        Ui.cbbShowAs->addItems({QStringLiteral("Struct"), QStringLiteral("File")});
    Ui.cbbShowAs->setCurrentIndex(0);
    if (Ui.cbbSublevel->count() == 0)
        for (int level = 1; level <= 5; ++level)
            Ui.cbbSublevel->addItem(QString::number(level));
    Ui.cbbSublevel->setCurrentIndex(0);
    Ui.edtFileContent->setVisible(false);
    Ui.tvNodes->setHeaderHidden(true);
    connect(Ui.cbbShowAs, &QComboBox::currentIndexChanged, this, [this] { ShowAsChanged(); });
    connect(this, &TJsonSourceView::rowsCounted, this, [this](qint64 generation, qint64 rows) {
        // A count started before the last CancelCount has an older generation, and its result is
        // ignored.
        if (generation == CountGeneration.load())
            Ui.lblRows->setText(QString::number(rows) + " Rows");
    });
    // The tree lists a node's children when it is first opened, whoever opens it.
    connect(Ui.tvNodes, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
        try {
            if (!ReadAgainIfChanged())
                ListChildren(node);
        } catch (const std::exception&) {
            // The muted handler, or the fill that expanded it, reports the reader's error.
        }
    });

    // A file the reader refuses is said in a box; the page stays usable.
    const auto guarded = [this](auto handler) {
        return [this, handler](auto&&... args) {
            try {
                if constexpr (std::is_invocable_v<decltype(handler), decltype(args)...>)
                    handler(args...);
                else
                    handler();
            } catch (const std::exception& error) {
                Messages().Error(Ui.tvNodes->window(), QStringLiteral("Tarnwick"), QString::fromStdString(error.what()));
            }
        };
    };
    AddMutedEvent(Ui.edtDataFile, "OnChange", &QLineEdit::editingFinished, guarded([this] { FileEdited(); }));
    AddMutedEvent(Ui.tvNodes, "OnExpanded", &QTreeWidget::itemExpanded,
                  guarded([this](QTreeWidgetItem* node) { NodeExpanded(node); }));
    AddMutedEvent(Ui.tvNodes, "OnChange", &QTreeWidget::itemSelectionChanged, guarded([this] { NodeSelected(); }));
    AddMutedEvent(Ui.cbbSublevel, "OnChange", &QComboBox::activated, guarded([this] { SublevelChanged(); }));
    AddMutedEvent(Ui.cbbRecordOn, "OnChange", &QComboBox::activated, guarded([this] { RecordOnChanged(); }));
}

TJsonSourceView::~TJsonSourceView()
{
    // Joins the reading worker before the members it writes, such as ReadArray, are destroyed.
    Reader_.Wait();
    if (ReadingFile)
        QApplication::restoreOverrideCursor();
    // CancelCount raises the generation, so any count result still queued is ignored.
    CancelCount();
    // A count still running ends by itself; its result is dropped.
    for (const auto& run : CountRuns)
        run->Runner->Wait();
    CountRuns.clear();
}

void TJsonSourceView::ShowMessage(const QString& text)
{
    Messages().Information(Ui.tvNodes->window(), QStringLiteral("Tarnwick"), text);
}

QString TJsonSourceView::FileName() const { return Ui.edtDataFile->text(); }

int TJsonSourceView::Sublevel() const { return Ui.cbbSublevel->currentText().toInt(); }

std::string TJsonSourceView::RecordOn() const { return Ui.cbbRecordOn->currentText().toStdString(); }

void TJsonSourceView::SetFileName(const QString& fileName)
{
    // A name set this way drops any saved choices, so FileRead shows the file as newly chosen.
    Saved.reset();
    ShowNamed(fileName);
}

void TJsonSourceView::OpenSaved(const QString& fileName, const std::string& dataItem, int sublevel,
                                const std::string& recordOn)
{
    Saved = TSavedChoices{fileName, dataItem, sublevel, recordOn};
    ShowNamed(fileName);
}

void TJsonSourceView::ShowNamed(const QString& fileName)
{
    Ui.edtDataFile->setText(fileName);
    // During a read only the edit changes. FileRead then sees the new name through
    // ReadAgainIfChanged and reads it.
    if (!Reading())
        ReadNamedFile();
}

void TJsonSourceView::FileEdited()
{
    // Only a typed change is read; the flag is cleared so the same text is not read twice.
    if (!Ui.edtDataFile->isModified() || Reading())
        return;
    Ui.edtDataFile->setModified(false);
    if (!FileName().trimmed().isEmpty())
        ReadNamedFile();
}

void TJsonSourceView::ReadNamedFile()
{
    const QString name = FileName();
    if (!FileExists(name)) {
        Saved.reset();
        ShowMessage("Json File: \"" + name + "\" not exists.");
        return;
    }
    StartReading(name.toStdString());
}

void TJsonSourceView::StartReading(const std::string& path)
{
    // The file's first reading (a whole-document array is indexed then, which
    // takes seconds for a large one) and its layout's line tests go on a
    // worker; the reads that show the tree and the rows then find it in the
    // node cache.
    Reader_.Wait();
    ReadingFile = true;
    QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    {
        // Emptying the tree moves its selection, which would read the new
        // file here, on the GUI thread, before the worker has read it.
        const TNestedMute muted(*this);
        Ui.tvNodes->clear();
    }
    // Old counts are cancelled and the grid emptied, so nothing from the previous file stays shown
    // while reading.
    CancelCount();
    Ui.grdSheet->clear();
    Ui.lblRows->setText(QStringLiteral("Reading..."));
    // If the worker fails before the layout test, ReadArray stays empty and FileRead reports the
    // error.
    ReadArray.reset();
    Reader_.Start([this, path](TTaskContext&) {
        TJsonReader first;
        first.SetFileName(path);
        first.Open();
        first.Close();
        TJsonFormatDetector detector;
        ReadArray = ArrayLayout(detector, path);
        return 0;
    });
}

bool TJsonSourceView::ReadAgainIfChanged()
{
    const std::string path = FileName().toStdString();
    // No new read starts while one is running, for a missing file, or when the node cache still
    // holds the current reading of this path.
    if (Reading() || !FileExists(FileName()) || TJsonNodeCache::HoldsCurrent(path))
        return false;
    StartReading(path);
    return true;
}

void TJsonSourceView::FileRead(const QString& error)
{
    Reader_.Wait();
    ReadingFile = false;
    // Taken before anything else, so a later read starts without a stale layout.
    const std::optional<bool> array = std::exchange(ReadArray, std::nullopt);
    QApplication::restoreOverrideCursor();
    Ui.lblRows->clear();
    // Another name typed meanwhile, or the file changed while it was read.
    if (error.isEmpty() && ReadAgainIfChanged())
        return;
    // A saved session's choices go with its file only.
    const std::optional<TSavedChoices> saved = std::exchange(Saved, std::nullopt);
    try {
        if (!error.isEmpty())
            throw Exception(error.toStdString());
        LoadFile(array);
        // Saved choices apply only when the edit still names the saved file and that file exists.
        // They are set while muted, and the change is not reported, since they restore the
        // session.
        if (saved && saved->File == FileName() && FileExists(saved->File)) {
            const TNestedMute muted(*this);
            SetDataItem(saved->DataItem);
            SetSublevel(saved->Sublevel);
            SetRecordOn(saved->RecordOn);
        } else {
            // Reported through NotifyShown, which sets Showing for the duration of the change
            // notice.
            NotifyShown(Ui.edtDataFile);
        }
    } catch (const std::exception& failure) {
        Messages().Error(Ui.tvNodes->window(), QStringLiteral("Tarnwick"), QString::fromStdString(failure.what()));
    }
}

void TJsonSourceView::LoadFile(std::optional<bool> array)
{
    const QString name = FileName();
    if (!FileExists(name)) {
        ShowMessage("Json File: \"" + name + "\" not exists.");
        return;
    }
    const TBusyCursor wait;
    const std::string path = name.toStdString();
    FillPreview(path);
    // The worker's layout result is used when present; otherwise the tests run here.
    BuildTree(array ? *array : ArrayLayout(Detector, path));
}

void TJsonSourceView::FillPreview(const std::string& path)
{
    // Only the head and, for a long file, the tail are read.
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        Ui.edtFileContent->setText(QString());
        return;
    }
    const qint64 size = file.size();
    // Reading one byte past the limit tells whether the head holds the whole file.
    const QByteArray head = file.read(kPreviewBytes + 1);
    QList<QByteArray> lines = LinesOf(head);
    QByteArray text;
    // Cases, in order. When the head holds at most two lines but the file is over 100000 bytes,
    // the first 100000 bytes are shown. A file read whole with at most 100 lines is shown in full.
    // A head with more than 80 lines shows those 80, the ellipsis, then the last 20 lines of the
    // last 100000 bytes. Anything else shows the head's first 100000 bytes.
    if (lines.size() <= 2 && size > kPreviewBytes) {
        text = head.left(kPreviewBytes) + kEllipsis;
    } else if (size <= head.size() && lines.size() <= kWholeLines) {
        text = head;
    } else if (lines.size() > kHeadLines) {
        for (int i = 0; i < kHeadLines; ++i)
            text += lines[i];
        text += kEllipsis;
        const qint64 tailBytes = std::min<qint64>(size, kPreviewBytes);
        file.seek(size - tailBytes);
        QList<QByteArray> tail = LinesOf(file.read(tailBytes));
        if (tailBytes < size && !tail.isEmpty())
            tail.removeFirst();   // cut in the middle
        for (qsizetype i = std::max<qsizetype>(0, tail.size() - kTailLines); i < tail.size(); ++i)
            text += tail[i];
    } else {
        // Few but long lines: the first 100000 characters.
        text = head.left(kPreviewBytes) + kEllipsis;
    }
    // Read-only is lifted just around setText, so the text can be replaced while the user still
    // cannot edit it.
    Ui.edtFileContent->setReadOnly(false);
    Ui.edtFileContent->setText(QString::fromUtf8(text));
    Ui.edtFileContent->setReadOnly(true);
}

void TJsonSourceView::BuildTree(bool array)
{
    // Muted, so clearing and selecting nodes does not run the selection handler; SelectNode
    // reloads once at the end.
    const TNestedMute muted(*this);
    Ui.tvNodes->clear();
    auto* root = new QTreeWidgetItem(Ui.tvNodes, QStringList(array ? QStringLiteral("[]") : QStringLiteral("{}")));
    root->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    ListChildren(root);
    root->setExpanded(true);
    QTreeWidgetItem* selected = root;
    // An array of records opens its first record as well, and an object with a single member
    // selects that member instead of the root.
    if (array && root->childCount() > 0 && root->child(0)->text(0) == QLatin1String("{}")) {
        ListChildren(root->child(0));
        root->child(0)->setExpanded(true);
    } else if (!array && root->childCount() == 1) {
        selected = root->child(0);
    }
    Ui.tvNodes->scrollToTop();
    SelectNode(selected);
}

void TJsonSourceView::SelectNode(QTreeWidgetItem* node)
{
    {
        const TNestedMute muted(*this);
        Ui.tvNodes->setCurrentItem(node);
    }
    DataItemPath_ = PathOf(node);
    Reload(true);
}

std::string TJsonSourceView::PathOf(QTreeWidgetItem* node) const
{
    // Builds the path from the root: named children join with '|', and "{}" and "..." entries join
    // with '^' and their index. E.g. root "{}" with child "items", whose third child is "{}",
    // gives "{}|items^2".
    if (!node)
        return {};
    QTreeWidgetItem* parent = node->parent();
    if (!parent)
        return node->text(0).toStdString();
    const QString text = node->text(0);
    if (IsIndexedNode(text))
        return PathOf(parent) + "^" + std::to_string(parent->indexOfChild(node));
    return PathOf(parent) + "|" + text.toStdString();
}

void TJsonSourceView::ListChildren(QTreeWidgetItem* node)
{
    // A node is listed only once: either it has children, or it carries the UserRole flag set
    // next, even when its read finds none or fails.
    if (!node || node->childCount() > 0 || node->data(0, Qt::UserRole).toBool())
        return;
    node->setData(0, Qt::UserRole, true);   // listed once
    // The shared Reader is reopened at this node's path with no record field, so DataItemChoices
    // holds the node's children.
    Reader.Close();
    Reader.SetFileName(FileName().toStdString());
    Reader.DataItem = PathOf(node);
    Reader.RecordOn.clear();
    std::vector<std::string> choices;
    try {
        Reader.Open();
        choices = Reader.DataItemChoices;
        Reader.Close();
    } catch (...) {
        Reader.Close();
        node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        throw;
    }
    if (choices.empty()) {
        node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        return;
    }
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // Only a run of records is cut short; named members are all listed.
        if (static_cast<int>(i) == kMaxChildren && choices[i] == "{}") {
            auto* more = new QTreeWidgetItem(node, QStringList(QStringLiteral("...")));
            more->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
            break;
        }
        auto* child = new QTreeWidgetItem(node, QStringList(QString::fromStdString(choices[i])));
        child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
}

void TJsonSourceView::NodeExpanded(QTreeWidgetItem* node)
{
    // A changed file is read anew instead, and FileRead rebuilds the tree.
    if (ReadAgainIfChanged())
        return;
    ListChildren(node);
    SelectNode(node);
    NotifyShown(Ui.tvNodes);
}

void TJsonSourceView::NodeSelected()
{
    QTreeWidgetItem* node = Ui.tvNodes->currentItem();
    if (!node || ReadAgainIfChanged())
        return;
    DataItemPath_ = PathOf(node);
    Reload(true);
    NotifyShown(Ui.tvNodes);
}

void TJsonSourceView::SublevelChanged()
{
    // While the file is read the new level waits for the rows it then shows.
    if (FileName().trimmed().isEmpty() || Reading() || ReadAgainIfChanged())
        return;
    Reload(true);
    NotifyShown(Ui.cbbSublevel);
}

void TJsonSourceView::RecordOnChanged()
{
    if (FileName().trimmed().isEmpty() || Reading() || ReadAgainIfChanged())
        return;
    // The record field just chosen is kept, and the choices list is not refilled.
    Reload(false);
    NotifyShown(Ui.cbbRecordOn);
}

void TJsonSourceView::NotifyShown(QObject* sender)
{
    Showing = true;
    // Showing is cleared even when a handler throws.
    const auto shown = qScopeGuard([this] { Showing = false; });
    NotifyChanged(sender);
}

void TJsonSourceView::ShowAsChanged()
{
    const bool structure = Ui.cbbShowAs->currentIndex() == 0;
    Ui.tvNodes->setVisible(structure);
    Ui.edtFileContent->setVisible(!structure);
}

void TJsonSourceView::Reload(bool resetRecordOn)
{
    // With resetRecordOn, the file is read with no record field and the choices are refilled
    // afterwards; false keeps the combo's current field.
    ResetRecordOn = resetRecordOn;
    CancelCount();
    const TBusyCursor wait;
    Reader.Close();
    Reader.SetFileName(FileName().toStdString());
    Reader.DataItem = DataItemPath_;
    // A sublevel text that does not parse to a positive number still reads at level 1.
    Reader.Sublevel = std::max(1, Sublevel());
    Reader.RecordOn = ResetRecordOn ? std::string() : RecordOn();
    try {
        Reader.Open();
        Ui.lblValueNode->setText(QString::fromStdString(Reader.ItemLabel));
        // When the reader cannot tell the total, the rows are counted in the background; otherwise
        // the count shows at once.
        if (Reader.IsTotalRowsUnknown()) {
            Ui.lblRows->setText(QStringLiteral("Counting..."));
            StartCount(Reader.FileName);
        } else {
            Ui.lblRows->setText(QString::number(Reader.GetTotalRows()) + " Rows");
        }
        FillGrid();
        Reader.Close();
    } catch (...) {
        Reader.Close();
        Ui.grdSheet->clear();
        throw;
    }
    // The choices come from what the reader gathered and are filled muted. The blank first entry
    // stands for no record field.
    if (ResetRecordOn) {
        const TNestedMute muted(*this);
        Ui.cbbRecordOn->clear();
        Ui.cbbRecordOn->addItem(QString());
        for (const std::string& choice : Reader.RecordOnChoices)
            Ui.cbbRecordOn->addItem(QString::fromStdString(choice));
        Ui.cbbRecordOn->setCurrentIndex(0);
    }
}

void TJsonSourceView::FillGrid()
{
    QTableWidget* grid = Ui.grdSheet;
    // Row 0 holds the field names and column 0 the record numbers, followed by at most GridRows
    // records in the order the reader gives them.
    grid->clear();
    const int fields = Reader.GetFieldCount();
    grid->setColumnCount(fields + 1);
    grid->setRowCount(1);
    const QFontMetrics metrics = grid->fontMetrics();
    grid->setColumnWidth(0, 40);
    for (int i = 0; i < fields; ++i) {
        const QString name = QString::fromStdString(Reader.GetFieldName(i));
        grid->setItem(0, i + 1, new QTableWidgetItem(name));
        // A column starts at its name's width plus 12 pixels, kept between 40 and 300. Values can
        // widen a column only up to 300.
        grid->setColumnWidth(i + 1, std::min(300, std::max(40, metrics.horizontalAdvance(name) + 12)));
    }
    int row = 0;
    for (; row < GridRows && Reader.HasNext(); ++row, Reader.Next()) {
        grid->setRowCount(row + 2);
        grid->setItem(row + 1, 0, new QTableWidgetItem(QString::number(row + 1)));
        for (int i = 0; i < fields; ++i) {
            QString value;
            try {
                value = CellText(Reader.GetFieldValue(i));
            } catch (const std::exception& error) {
                // A value the reader cannot give shows its error text in the cell, and filling
                // goes on.
                value = CellText(error.what());
            }
            grid->setItem(row + 1, i + 1, new QTableWidgetItem(value));
            const int width = grid->columnWidth(i + 1);
            if (width < 300)
                grid->setColumnWidth(i + 1, std::min(300, std::max(width, metrics.horizontalAdvance(value) + 12)));
        }
    }
}

void TJsonSourceView::StartCount(const std::string& path)
{
    // Only a line-based file has as many records as lines.
    if (!Detector.IsOneObjectPerLine(path)) {
        Ui.lblRows->setText(QStringLiteral("? Rows"));
        return;
    }
    // Finished runs are dropped before a new one is added. Running ones stay, so their runner and
    // observer outlive the worker.
    CountRuns.erase(std::remove_if(CountRuns.begin(), CountRuns.end(),
                                   [](const auto& run) { return !run->Runner->Running(); }),
                    CountRuns.end());
    auto run = std::make_unique<TCountRun>();
    // The run is tagged with the generation current at its start, so a later CancelCount makes its
    // result stale.
    run->Observer = std::make_unique<TCountObserver>(*this, CountGeneration.load());
    run->Runner = std::make_unique<TTaskRunner>(*run->Observer);
    run->Runner->Start(LineCountTask(path));
    CountRuns.push_back(std::move(run));
}

void TJsonSourceView::CancelCount()
{
    ++CountGeneration;
}

void TJsonSourceView::SetDataItem(const std::string& path)
{
    DataItemPath_ = path;
    ExpandToPath(path);
}

void TJsonSourceView::ExpandToPath(const std::string& path)
{
    QTreeWidgetItem* node = Ui.tvNodes->topLevelItem(0);
    if (node) {
        ListChildren(node);
        node->setExpanded(true);
        // The path is split at '|' only. The root part is dropped, and "{}" and "[]" parts are
        // passed over. A part such as "items^2" opens the child named items, then that child's
        // child at index 2.
        QStringList parts = QString::fromStdString(path).split('|');
        if (!parts.isEmpty())
            parts.removeFirst();   // the root
        for (const QString& part : parts) {
            if (part == QLatin1String("{}") || part == QLatin1String("[]"))
                continue;
            const qsizetype caret = part.indexOf('^');
            const QString name = caret < 0 ? part : part.left(caret);
            const int index = caret < 0 ? 0 : part.mid(caret + 1).toInt();
            QTreeWidgetItem* child = nullptr;
            for (int i = 0; i < node->childCount() && !child; ++i)
                if (node->child(i)->text(0) == name)
                    child = node->child(i);
            // A missing name, or a child list too short for the index, stops the walk with a
            // message; the nodes opened so far stay open.
            if (!child) {
                ShowMessage("Node: \"" + name + "\" not exists.");
                break;
            }
            ListChildren(child);
            child->setExpanded(true);
            if (caret < 0) {
                node = child;
                continue;
            }
            if (child->childCount() < index + 1) {
                ShowMessage("Node \"" + name + "\" child count is " + QString::number(child->childCount()) +
                            ", index is " + QString::number(index));
                break;
            }
            node = child->child(index);
            ListChildren(node);
            node->setExpanded(true);
        }
    }
    // Reads with the combo's current record field.
    Reload(false);
}

void TJsonSourceView::SetSublevel(int sublevel)
{
    const int index = Ui.cbbSublevel->findText(QString::number(sublevel));
    // An unknown level is reported and the combo keeps its level. The rows are read again either
    // way, and the record choices are refilled.
    if (index < 0)
        ShowMessage("Can not set SubLevel to \"" + QString::number(sublevel) + "\".");
    else
        Ui.cbbSublevel->setCurrentIndex(index);
    Reload(true);
}

void TJsonSourceView::SetRecordOn(const std::string& recordOn)
{
    const int index = Ui.cbbRecordOn->findText(QString::fromStdString(recordOn));
    if (index < 0)
        ShowMessage("Can not set Record On \"" + QString::fromStdString(recordOn) + "\".");
    else
        Ui.cbbRecordOn->setCurrentIndex(index);
    Reload(false);
}

bool TJsonSourceView::ValidateView()
{
    if (Reading())
        return false;   // the step goes on once the file is shown
    // Set types other than one-to-one keep the edit disabled and skip the name checks.
    if (!Ui.edtDataFile->isEnabled())
        return true;
    const QString name = FileName().trimmed();
    if (name.isEmpty()) {
        ShowMessage(QStringLiteral("Please select data file."));
        Ui.edtDataFile->setFocus();
        return false;
    }
    if (!FileExists(name)) {
        ShowMessage("Json File: \"" + name + "\" not exists.");
        Ui.edtDataFile->setFocus();
        return false;
    }
    return true;
}

// ---- controller

void TJsonSourceController::InitUI()
{
    SetView(std::make_unique<TJsonSourceView>(Package<TJsonSourceUIPackage>()));
}

TJsonSourceOptions& TJsonSourceController::SourceOptions() const
{
    auto* options = dynamic_cast<TJsonSourceOptions*>(Options);
    // Throws when the controller has no options or options of another type.
    if (!options)
        throw Exception("TJsonSourceController: no JSON source options");
    return *options;
}

void TJsonSourceController::SetFileName(const std::string& fileName)
{
    // The page tells once it has read and shown the file (ViewChanged).
    SourceView().SetFileName(QString::fromStdString(fileName));
}

void TJsonSourceController::DoSaveSessionOptions()
{
    TJsonSourceOptions& options = SourceOptions();
    TJsonSourceView& view = SourceView();
    // While its file is read the page shows none of it: the options keep what
    // they hold (a saved session's choices, shown once it is read) until the
    // page tells it has shown the file.
    if (view.Reading())
        return;
    options.SetSourceFile(view.FileName().toStdString());
    options.SetDataItem(view.DataItemPath());
    options.Sublevel = view.Sublevel();
    options.RecordOn = view.RecordOn();
    // The column names and sample rows the target step and the preview show:
    // the first rows only, as the reader reads them.
    if (!options.SourceFile.empty() && FileExists(QString::fromStdString(options.SourceFile))) {
        try {
            SaveSample(options);
        } catch (const std::exception&) {
            options.OriginColumnNames.clear();
            options.SampleRows.clear();
            Sample = {};
        }
    }
}

namespace {

// What the sample depends on: the settings its reader is configured from and
// the file's version. Empty when the file cannot be told apart from a changed one.
std::string SampleKeyOf(const TJsonSourceOptions& options)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(options.SourceFile, error);
    // An error reading the size or the time gives an empty key, which SaveSample never reuses or
    // reads in the background.
    if (error)
        return {};
    const auto time = std::filesystem::last_write_time(options.SourceFile, error);
    if (error)
        return {};
    // One line per setting, then the size and the write time, so changing any setting or rewriting
    // the file gives another key.
    return options.SetType + '\n' + options.SourceFile + '\n' + options.DataItem + '\n' +
           std::to_string(options.Sublevel) + '\n' + options.RecordOn + '\n' +
           std::to_string(options.FileNameAsColumn) + std::to_string(options.WithoutExt) + '\n' +
           std::to_string(size) + '\n' + std::to_string(time.time_since_epoch().count());
}

} // namespace

TJsonSourceController::~TJsonSourceController()
{
    // DropSample pops the cursor of a pending sample; each sample worker is then joined before the
    // runs are destroyed.
    DropSample();
    for (const auto& run : SampleRuns)
        run->Runner->Wait();
}

void TJsonSourceController::SaveSample(TJsonSourceOptions& options)
{
    const std::string key = SampleKeyOf(options);
    // A pending read for the same key and options is awaited and taken; any other pending read is
    // abandoned.
    if (Current && Current->Key == key && Current->For == &options)
        FinishSample();
    else
        DropSample();
    // A plain JSON source's settings are all in the key and its copy; anything
    // else is read here as before.
    const bool plain = typeid(options) == typeid(TJsonSourceOptions);
    // A cached sample with the same key is reused without reading the file.
    if (plain && !key.empty() && key == Sample.Key) {
        options.PrepareRead();
        options.OriginColumnNames = Sample.Names;
        options.SampleRows = Sample.Rows;
        return;
    }
    Sample = {};
    // The pages that follow keep the sample they have until the new one is
    // read; they are told then. Next waits for it.
    if (plain && !key.empty() && SourceView().ShowingChoice()) {
        options.PrepareRead();
        StartSample(options, key);
        return;
    }
    options.AfterLoad();
    // Only a plain source with a usable key fills the cache.
    if (plain && !key.empty())
        Sample = {key, options.OriginColumnNames, options.SampleRows};
}

void TJsonSourceController::StartSample(TJsonSourceOptions& options, std::string key)
{
    SampleRuns.erase(std::remove_if(SampleRuns.begin(), SampleRuns.end(),
                                    [](const auto& run) { return !run->Runner->Running(); }),
                     SampleRuns.end());
    auto run = std::make_unique<TSampleRun>();
    TSampleRun* started = run.get();
    // The worker reads into its own copy of the settings, so the options used on the GUI thread
    // are not touched while it runs.
    run->Copy = std::make_unique<TJsonSourceOptions>();
    TJsonSourceOptions& copy = *run->Copy;
    copy.SetType = options.SetType;
    copy.SourceFile = options.SourceFile;
    copy.FileNameAsColumn = options.FileNameAsColumn;
    copy.WithoutExt = options.WithoutExt;
    copy.DataItem = options.DataItem;
    copy.Sublevel = options.Sublevel;
    copy.RecordOn = options.RecordOn;
    run->Key = std::move(key);
    run->For = &options;
    // An abandoned run's result still arrives, but it is ignored, since Current no longer points
    // at that run.
    run->Context = std::make_unique<QObject>();
    run->Observer = std::make_unique<TGuiTaskObserver>(run->Context.get(), [this, started](int, const QString&) {
        if (Current != started)
            return;
        FinishSample();
        NotifyChanged(nullptr);
    });
    run->Runner = std::make_unique<TTaskRunner>(*run->Observer);
    // The busy cursor set here is restored by DropSample, whether the run is taken or abandoned.
    QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    Current = started;
    SampleRuns.push_back(std::move(run));
    started->Runner->Start([started](TTaskContext&) {
        try {
            started->Copy->AfterLoad();
        } catch (const std::exception&) {
            // The failure is only flagged; FinishSample then clears the options' names and rows.
            started->Failed = true;
        }
        return 0;
    });
}

void TJsonSourceController::FinishSample()
{
    if (!Current)
        return;
    TSampleRun& run = *Current;
    // Waits for the worker on the GUI thread when called from DoValidate or a new save.
    run.Runner->Wait();
    // Current is cleared before the result is copied, so the observer's callback for this run then
    // does nothing.
    DropSample();
    // Only into the options it was read for (a set of files moves the page on).
    if (Options != run.For)
        return;
    // A sample that failed is read again, here, when it is next needed.
    if (run.Failed) {
        run.For->OriginColumnNames.clear();
        run.For->SampleRows.clear();
        return;
    }
    Sample = {run.Key, std::move(run.Copy->OriginColumnNames), std::move(run.Copy->SampleRows)};
    run.For->OriginColumnNames = Sample.Names;
    run.For->SampleRows = Sample.Rows;
}

void TJsonSourceController::DropSample()
{
    if (!Current)
        return;
    Current = nullptr;
    QApplication::restoreOverrideCursor();
}

bool TJsonSourceController::DoValidate()
{
    // Any pending sample is taken before the step is left, so the next step sees the new names and
    // rows.
    FinishSample();
    return true;
}

void TJsonSourceController::DoLoadSessionOptions()
{
    TJsonSourceOptions& options = SourceOptions();
    TJsonSourceView& view = SourceView();
    const TNestedMute muted(view);
    view.OpenSaved(QString::fromStdString(options.GetSourceFile()), options.DataItem, options.Sublevel,
                   options.RecordOn);
}

T1ItemSourceSetController::T1ItemSourceSetController()
{
    auto source = std::make_unique<TJsonSourceController>();
    SourceController = source.get();
    AddSubController(std::move(source));
}

void T1ItemSourceSetController::SetOptions(TDataConvertModel* options)
{
    TDataConvertController::SetOptions(options);
    auto* set = dynamic_cast<TSourceSetOptions*>(options);
    // The source controller gets the set's source options, or none when the options are not a
    // source set.
    SourceController->SetOptions(set ? set->SourceOptions.get() : nullptr);
}

void T1ItemSourceSetController::InitUIForSubControllers()
{
    // The single source part binds to the set's own package.
    SourceController->Initialize(UIPackage());
}

} // namespace tarnwick
