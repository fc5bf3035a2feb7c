#pragma once
// Form managers: what the main window asks of its child windows. The SQL
// windows they open come from a maker the SQL window's library sets; until
// then each is a plain page that shows what it was asked to do.
#include "ui/main/MDIPager.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace tarnwick {

class TDBObjectFactory;

class TFormManager {
public:
    virtual ~TFormManager() = default;
    virtual void OpenForm(const QString& fileName) = 0;
    virtual void ActivateTab(int index) = 0;
    virtual QString ActiveFile() const = 0;
    virtual int Count() const = 0;
    virtual bool CloseAll() = 0;
};

class TMDIFormManager : public TFormManager {
public:
    explicit TMDIFormManager(TMDIPager& pager) : Pager(pager) {}
    void ActivateTab(int index) override { Pager.Activate(index); }
    int Count() const override { return Pager.Count(); }
    bool CloseAll() override { return Pager.CloseAll(); }
    TMDIPager& GetPager() const { return Pager; }

protected:
    TMDIPager& Pager;
};

class TConvertFormManager : public TMDIFormManager {
public:
    using TMDIFormManager::TMDIFormManager;
};

// What a new SQL window is asked to do: nothing yet, load a file, or run a statement.
struct TSqlWindowRequest {
    TDBObjectFactory* Factory = nullptr;
    QString FileName;
    QString Statement;
};

// The file a child window shows, kept as the window's property "fileName".
QString ChildFileName(const QWidget* form);

class TDBConvertFormManager : public TConvertFormManager {
public:
    using TSqlWindowMaker = std::function<QWidget*(const TSqlWindowRequest& request, QWidget* parent)>;

    TDBConvertFormManager(TMDIPager& pager, TDBObjectFactory* factory);

    // The maker every new SQL window comes from (the placeholder by default).
    static void SetSqlWindowMaker(TSqlWindowMaker maker);

    // " Query"
    QWidget* NewSqlWindow();
    // " " + the file's name without folder; the window loads the file.
    QWidget* OpenSqlFile(const QString& fileName);
    // " " + the statement; the window runs it at once.
    QWidget* ShowSql(const QString& statement);

    // Opens a SQL file (the only kind of child window that has a file).
    void OpenForm(const QString& fileName) override { OpenSqlFile(fileName); }
    QString ActiveFile() const override;
    // The files of every child window, in tab order.
    std::vector<QString> Files() const;

private:
    QWidget* Add(const TSqlWindowRequest& request, const QString& caption);
    TDBObjectFactory* Factory;
};

// A list of files, one per line, in an ".xtw" file: the SQL files open in
// child windows, opened again when the workspace is read.
class TWorkspace {
public:
    explicit TWorkspace(TDBConvertFormManager& manager) : Manager(manager) {}
    // Throws Exception when the file cannot be written.
    void SaveToFile(const QString& fileName) const;
    // Opens each listed file that exists; returns those that do not.
    std::vector<QString> LoadFromFile(const QString& fileName);

private:
    TDBConvertFormManager& Manager;
};

} // namespace tarnwick
