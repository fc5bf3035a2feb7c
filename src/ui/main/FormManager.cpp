/*
 * Builds the SQL child windows the main window asks for, and writes and reads workspace lists of
 * their files. Every request goes through Add, which has the pager build a page from the current
 * maker and then tags that page with its file name in the property "fileName". ChildFileName reads
 * the tag back, so ActiveFile, Files and TWorkspace see only windows that were opened from a file.
 * The maker is one shared static function. SetSqlWindowMaker replaces it, and NewPlaceholder
 * serves until then.
 */
#include "ui/main/FormManager.h"

#include "platform/Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTextStream>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// The default maker builds a read-only page. A statement wins when the request has both a
// statement and a file. With neither, the text box stays empty.
QWidget* NewPlaceholder(const TSqlWindowRequest& request, QWidget* parent)
{
    auto* form = new QWidget(parent);
    form->setObjectName(QStringLiteral("SqlWindow"));
    auto* layout = new QVBoxLayout(form);
    auto* note = new QLabel(QStringLiteral("The SQL window is not available yet."), form);
    note->setObjectName(QStringLiteral("lblNotAvailable"));
    layout->addWidget(note);
    auto* text = new QPlainTextEdit(form);
    text->setObjectName(QStringLiteral("memSql"));
    text->setReadOnly(true);
    if (!request.Statement.isEmpty()) {
        text->setPlainText(request.Statement);
    } else if (!request.FileName.isEmpty()) {
        // Read on the window's thread: only a head that reads and shows at once,
        // a dump of gigabytes must not freeze the window.
        constexpr qint64 kShownBytes = 1 << 20;
        // A file that cannot be opened leaves the box empty and raises no error.
        QFile file(request.FileName);
        if (file.open(QIODevice::ReadOnly)) {
            QString shown = QString::fromUtf8(file.read(kShownBytes));
            // kShownBytes is 1 << 20, or 1,048,576 bytes. A 3 MiB file shows its first 1,048,576
            // bytes plus the note. A file of exactly that size shows whole with no note, because
            // the test is "greater than".
            if (file.size() > kShownBytes)
                shown += QStringLiteral("\n-- (only the first MiB of the file is shown)");
            text->setPlainText(shown);
        }
    }
    layout->addWidget(text, 1);
    return form;
}

// The maker is a function-local static, so it is built on first use and is shared by every
// manager. It starts as NewPlaceholder.
TDBConvertFormManager::TSqlWindowMaker& Maker()
{
    static TDBConvertFormManager::TSqlWindowMaker maker = NewPlaceholder;
    return maker;
}

} // namespace

// A null form gives an empty string. So does a window that never got the property, which means
// query and statement windows count as having no file.
QString ChildFileName(const QWidget* form) { return form ? form->property("fileName").toString() : QString(); }

TDBConvertFormManager::TDBConvertFormManager(TMDIPager& pager, TDBObjectFactory* factory)
    : TConvertFormManager(pager), Factory(factory)
{
}

// An empty std::function falls back to the placeholder, so Maker() always holds a callable when
// Add calls it.
void TDBConvertFormManager::SetSqlWindowMaker(TSqlWindowMaker maker) { Maker() = maker ? std::move(maker) : NewPlaceholder; }

QWidget* TDBConvertFormManager::Add(const TSqlWindowRequest& request, const QString& caption)
{
    // The request is captured by reference. That is sound because AddChild calls the lambda before
    // Add returns. A maker that throws or returns null makes this null, and then no property is
    // set.
    QWidget* form = Pager.AddChild([&](QWidget* parent) { return Maker()(request, parent); }, caption);
    // Only file requests are tagged. This is what lets Files() and the workspace skip query and
    // statement windows.
    if (form && !request.FileName.isEmpty())
        form->setProperty("fileName", request.FileName);
    return form;
}

// The fields are Factory, FileName and Statement, in that order. Here both texts are empty, so the
// window starts blank.
QWidget* TDBConvertFormManager::NewSqlWindow() { return Add({Factory, {}, {}}, QStringLiteral(" Query")); }

QWidget* TDBConvertFormManager::OpenSqlFile(const QString& fileName)
{
    return Add({Factory, fileName, {}}, " " + QFileInfo(fileName).fileName());
}

QWidget* TDBConvertFormManager::ShowSql(const QString& statement)
{
    // The caption is a space followed by the whole statement, however long it is.
    return Add({Factory, {}, statement}, " " + statement);
}

QString TDBConvertFormManager::ActiveFile() const { return ChildFileName(Pager.Active()); }

std::vector<QString> TDBConvertFormManager::Files() const
{
    std::vector<QString> files;
    // Tabs are walked by index, so the files come out in tab order. A file open in two tabs is
    // listed twice.
    for (int index = 0; index < Pager.Count(); ++index) {
        const QString file = ChildFileName(Pager.Child(index));
        if (!file.isEmpty())
            files.push_back(file);
    }
    return files;
}

void TWorkspace::SaveToFile(const QString& fileName) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed save
    // therefore leaves an existing workspace file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw Exception("Can not write workspace " + fileName.toStdString() + ": " + file.errorString().toStdString());
    QTextStream out(&file);
    for (const QString& name : Manager.Files())
        out << name << '\n';
    // The stream's buffered text must reach the device before commit, or it would be missing from
    // the committed file.
    out.flush();
    if (!file.commit())
        throw Exception("Can not write workspace " + fileName.toStdString() + ": " + file.errorString().toStdString());
}

std::vector<QString> TWorkspace::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Exception("Can not read workspace " + fileName.toStdString() + ": " + file.errorString().toStdString());
    // This is the workspace file's own folder, used below to resolve names that have no folder.
    const QString folder = QFileInfo(fileName).absolutePath();
    std::vector<QString> missing;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Lines that are blank after trimming are skipped.
        if (line.isEmpty())
            continue;
        // A name without folder is taken from the workspace's own folder.
        const QString path = QFileInfo(line).isAbsolute() ? line : folder + '/' + line;
        // For example, the line "q.sql" in /w/ws.xtw opens /w/q.sql if that file exists. Otherwise
        // "q.sql" is returned as written, not the joined path.
        if (QFileInfo::exists(path))
            Manager.OpenSqlFile(path);
        else
            missing.push_back(line);
    }
    return missing;
}

} // namespace tarnwick
