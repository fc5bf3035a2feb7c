#include "ui/wizard/ConvertWizard.h"

#include "connection/DBLogon.h"
#include "convert/CorvandSessionObjectFactory.h"
#include "convert/DBObjectFactory.h"
#include "dbschema/DBHelper.h"
#include "dbwrite/TableDestOptions.h"
#include "jsonsource/SourceOptions.h"
#include "log/Log.h"
#include "platform/IniFile.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "ui/framework/BackgroundWork.h"
#include "ui/framework/ConvertSessionViewConfiguration.h"
#include "ui/framework/MessageService.h"
#include "ui/framework/PartUIPackages.h"
#include "ui/pages/CatalogueReads.h"
#include "ui/pages/DestTableUIPackages.h"
#include "ui/pages/DestTableViews.h"
#include "ui/pages/ExecutePage.h"
#include "ui/pages/FieldMapControllers.h"
#include "ui/pages/FolderPage.h"
#include "ui/pages/JsonSourcePage.h"
#include "ui/pages/SummaryPages.h"
#include "ui/pages/TableDestControllers.h"
#include "ui/wizard/OpenUrlDlg.h"
#include "ui/wizard/SessionSaveLoadAgent.h"
#include "ui/wizard/WizardDialogs.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

#include <utility>

namespace tarnwick {
namespace {

// The pages of a JSON file or folder into one table.
class TJsonTableControllerFactory : public TConvertControllerFactory {
public:
    std::unique_ptr<TDataConvertController> NewSourceSetController(const TConvertTypeOptions& options) override
    {
        if (options.IsNTo1())
            return std::make_unique<TNItemSourceSetController>();
        return std::make_unique<T1ItemSourceSetController>();
    }
    std::unique_ptr<TDataConvertController> NewDestSetController(const TConvertTypeOptions&) override
    {
        return std::make_unique<T1ItemDestSetController>();
    }
    std::unique_ptr<TDataConvertController> NewItemMapController(const TConvertTypeOptions&) override
    {
        return nullptr;
    }
    std::unique_ptr<TDataConvertController> NewFieldMapController(const TConvertTypeOptions&) override
    {
        return std::make_unique<TTableFieldMapController>();
    }
    std::unique_ptr<TDataConvertController> NewPreviewController(const TConvertTypeOptions&) override
    {
        return std::make_unique<TGridPreviewController>();
    }
    std::unique_ptr<TDataConvertController> NewRowsSelectController() override
    {
        return std::make_unique<TConvertRowsSelectController>();
    }
    std::unique_ptr<TDataConvertController> NewExecuteController(const TConvertTypeOptions&) override
    {
        return std::make_unique<TConvertSessionExecuteController>();
    }
    std::unique_ptr<TDataConvertController> NewMiscController() override
    {
        return std::make_unique<TConvertMiscController>();
    }
};

// A side of its own beside a destination database with a logon, closed: its
// connection is opened on a worker once the steps are built.
std::shared_ptr<TDBObjectFactory> OwnDatabaseSide(TDBSchemaSource* dest)
{
    auto* database = dynamic_cast<TDBObjectFactory*>(dest);
    if (!database)
        return nullptr;
    return database->NewPeer();
}

// Whether the destination is a database whose logon is connected.
bool ConnectedDatabase(TDBSchemaSource* dest)
{
    auto* database = dynamic_cast<TDBObjectFactory*>(dest);
    return database && database->GetLogon().IsConnected();
}

} // namespace

std::string SessionStoreKind(const std::string& fileName)
{
    const auto options = TConvertTypeOptions::CreateFromFile(fileName);
    if (options && !options->SourceStoreType.empty())
        return options->SourceStoreType;
    return "File";
}

TConvertWizard::TConvertWizard(const std::string& convertType, const std::string& storeKind, TDBSchemaSource* dest,
                               QWidget* parent)
    : QObject(parent), Parent(parent), OwnDest(OwnDatabaseSide(dest)), ConnectOwn(ConnectedDatabase(dest)),
      Dest(OwnDest ? OwnDest.get() : dest), Factory(std::make_unique<TCorvandSessionObjectFactory>(Dest))
{
    // A saved session that names a URL is downloaded only when its file is missing.
    TFileSourceOptions::WindowedRun = true;
    auto type = std::make_unique<TConvertTypeOptions>(convertType);
    type->SourceStoreType = storeKind;
    Session_ = Factory->NewSession(std::move(type));
    SetSource = Session_->ConvertTypeOptions().IsNTo1();
}

TConvertWizard::~TConvertWizard()
{
    // The controllers hold the dialogs' controls; they go first, and a run
    // still going is stopped and waited for there; so is a session being read.
    Loader.reset();
    Agent.reset();
    Config.reset();
    Package.reset();
    for (TWizardDlg* dialog : Dialogs)
        delete dialog;
    Dialogs.clear();
    Session_.reset();
}

template <class Dialog, class... Args>
Dialog* TConvertWizard::AddStep(Args&&... args)
{
    auto* dialog = new Dialog(std::forward<Args>(args)..., Parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    Dialogs.push_back(dialog);
    connect(dialog, &TWizardDlg::backClicked, this, [this, dialog] { Back(dialog); });
    connect(dialog, &TWizardDlg::closing, this, [this, dialog] { CloseAll(dialog); });
    return dialog;
}

void TConvertWizard::Create()
{
    CreateSourceDialogs();
    Target = AddStep<TSetTableDlg>();
    connect(Target, &TWizardDlg::nextClicked, this, [this] { Guarded([this] { TargetNext(); }); });
    Summary = AddStep<TPreviewSummaryDlg>();
    connect(Summary, &TWizardDlg::nextClicked, this, [this] { Guarded([this] { SummaryNext(); }); });
    if (SetSource)
        Convert = AddStep<TOutputAllDlg>();
    else
        Convert = AddStep<TOutputDlg>();
    connect(Convert, &TOutputDlg::stopClicked, this, [this] { Executer().Stop(); });
    connect(Convert, &TOutputDlg::saveSessionClicked, this, [this] { Agent->SaveSessionAs(); });
    connect(Convert, &TOutputDlg::viewClicked, this, [this] {
        auto* dest = dynamic_cast<TTableDestOptions*>(Session_->DestSetOptions().CurrentDestOptions());
        if (OnViewTable && dest)
            OnViewTable(dest->SchemaOptions().Schema, dest->TableOptions().TableName);
    });
    Convert->OnCloseQuery = [this] { return Agent->SaveChanged(); };
    Convert->OnCloseWhileRunning = [this] {
        if (Messages().Question(Convert, QStringLiteral("Tarnwick"),
                                QStringLiteral("The conversion is still running. Stop it and close the wizard?")) !=
            TMessageAnswer::Yes)
            return false;
        Executer().Stop();
        return true;
    };

    Package = std::make_unique<TConvertUIPackage>();
    Package->SetPart(TConvertUIPackage::DestSet, std::make_unique<TTableDestUIPackage>());
    Package->SetPart(TConvertUIPackage::ItemMap, std::make_unique<TNullItemMapUIPackage>());
    Package->SetPart(TConvertUIPackage::FieldMap, std::make_unique<TFieldMapUIPackage>());
    Package->SetPart(TConvertUIPackage::Preview, std::make_unique<TGridPreviewUIPackage>());
    Package->SetPart(TConvertUIPackage::RowsSelect, std::make_unique<TConvertRowsSelectUIPackage>());
    if (SetSource)
        Package->SetPart(TConvertUIPackage::Execute, std::make_unique<TNItemConvertExecuteUIPackage>());
    else
        Package->SetPart(TConvertUIPackage::Execute, std::make_unique<TConvertExecuteUIPackage>());
    Package->SetPart(TConvertUIPackage::Misc, std::make_unique<TConvertMiscUIPackage>());
    BindPackages();
    Package->Part(TConvertUIPackage::DestSet)->BindControls(Target);
    Package->Part(TConvertUIPackage::FieldMap)->BindControls(Target);
    for (auto part : {TConvertUIPackage::RowsSelect, TConvertUIPackage::Misc, TConvertUIPackage::Preview})
        Package->Part(part)->BindControls(Summary);
    Package->Part(TConvertUIPackage::Execute)->BindControls(Convert);

    TJsonTableControllerFactory controllers;
    Config = std::make_unique<TConvertSessionViewConfiguration>(*Session_, *Package, controllers);
    Agent = std::make_unique<TConvertSessionSaveLoadAgent>(*Session_, Config->FormMapper());

    // The run writes through the wizard's own connection.
    if (OwnDest) {
        Executer().SetConnectionCheck(&OwnDest->GetLogon(),
                                      TDBObjectFactory::NewDBHelper(OwnDest->GetDBType())->GetTestSql());
        // The target step's choices read the catalogue on a worker.
        Reads = new TCatalogueReads(OwnDest, this);
        connect(Reads, &TCatalogueReads::busyChanged, Target, &TSetTableDlg::SetReading);
        TableDest().SetReads(Reads);
    }

    FillSteps();
    for (std::size_t i = 0; i < Dialogs.size(); ++i)
        Dialogs[i]->SetSteps(StepTexts, static_cast<int>(i));
    Connect();
}

struct TConvertWizard::TOpened {
    bool Connected = false;
    std::string Why;   // why it did not connect
    TDestCatalogue Catalogue;
};

void TConvertWizard::Connect()
{
    if (!OwnDest || !ConnectOwn)
        return;
    Target->SetConnecting(true);
    auto opened = std::make_shared<TOpened>();
    std::shared_ptr<TDBObjectFactory> own = OwnDest;
    // The application owns the worker, not the wizard: a wizard closed while
    // the server has not answered yet goes at once, and the worker ends the
    // open by itself, then closes the connection (at the latest when the
    // application ends).
    Connector = new TBackgroundWork(QCoreApplication::instance());
    TBackgroundWork* work = Connector;
    QPointer<TConvertWizard> wizard(this);
    work->Start(
        [own, opened](TTaskContext&) {
            TDBLogon& logon = own->GetLogon();
            opened->Connected = logon.CheckConnection({});
            if (!opened->Connected) {
                opened->Why = logon.LastError();
                return;
            }
            opened->Catalogue = ReadDestCatalogue(own->GetDictionary());
        },
        [wizard, work, opened](const QString& error) {
            work->deleteLater();
            if (wizard)
                wizard->ConnectEnded(*opened, error);
        });
}

// A failed connect is shown and leaves the connection closed: the run's
// connection check tries again and says why it cannot.
void TConvertWizard::ConnectEnded(const TOpened& opened, const QString& error)
{
    Connector = nullptr;
    Target->SetConnecting(false);
    if (!opened.Connected) {
        QString why = QString::fromStdString(opened.Why);
        if (why.isEmpty())
            why = error.isEmpty() ? QStringLiteral("Can not connect to the database.") : error;
        Messages().Error(Parent, QStringLiteral("Tarnwick"), why);
    } else if (!error.isEmpty()) {
        TLog::Global().Error(error.toStdString());
        Messages().Error(nullptr, QStringLiteral("Error"), error);
    } else {
        // The session took "public" for its schema while the connection was closed.
        if (auto* dest = dynamic_cast<TTableDestOptions*>(Session_->DestSetOptions().CurrentDestOptions());
            dest && opened.Catalogue.Schemas) {
            dest->SchemaOptions().Schema = opened.Catalogue.DefaultSchema;
            dest->TableOptions().Schema = opened.Catalogue.DefaultSchema;
        }
        TTableDestController& tableDest = TableDest();
        tableDest.SchemaController().SchemaView().ShowCatalogue(opened.Catalogue);
        tableDest.TableController().TableView().ShowCatalogue(opened.Catalogue);
        // A source chosen meanwhile proposes its table now that there are tables.
        Config->Controller(TConvertSessionViewConfiguration::DestSet)->SourceChanged();
    }
    if (!PendingSession.empty())
        AfterReads([this] { ReadSessionFile(std::exchange(PendingSession, {})); });
}

bool TConvertWizard::Reading() const { return Reads && Reads->Busy(); }

TTableDestController& TConvertWizard::TableDest() const
{
    return dynamic_cast<T1ItemDestSetController&>(*Config->Controller(TConvertSessionViewConfiguration::DestSet))
        .TableDestController();
}

// The connection serves one thread at a time: what else uses it waits for the reads.
void TConvertWizard::AfterReads(const std::function<void()>& then)
{
    if (Reads)
        Reads->WhenIdle(then);
    else
        then();
}

TConvertSessionExecuteController& TConvertWizard::Executer() const
{
    return dynamic_cast<TConvertSessionExecuteController&>(
        *Config->Controller(TConvertSessionViewConfiguration::Execute));
}

void TConvertWizard::Guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        TLog::Global().Error(error.what());
        Messages().Error(QApplication::activeWindow(), QStringLiteral("Tarnwick"), QString::fromStdString(error.what()));
    }
}

void TConvertWizard::ShowWizard()
{
    Dialogs.front()->show();
    Dialogs.front()->raise();
    Dialogs.front()->activateWindow();
}

void TConvertWizard::LoadSessionFile(const std::string& fileName)
{
    TLog::Global().Debug("Load session file: " + fileName);
    if (Connecting())
        PendingSession = fileName;
    else
        AfterReads([this, fileName] { ReadSessionFile(fileName); });
}

void TConvertWizard::ReadSessionFile(const std::string& fileName)
{
    // Reading the source for the session's sample may take long on a large file.
    if (!Loader)
        Loader = std::make_unique<TBackgroundWork>();
    Loader->Start([this, fileName](TTaskContext&) { Agent->ReadSession(fileName); },
                  [this](const QString& error) { SessionRead(error); });
}

bool TConvertWizard::Opening() const
{
    return !PendingSession.empty() || (Loader && Loader->Busy());
}

void TConvertWizard::SessionRead(const QString& error)
{
    QString failed = error;
    if (failed.isEmpty()) {
        try {
            Agent->ShowSession();
            ShowLoadedSession();
            return;
        } catch (const std::exception& failure) {
            failed = QString::fromStdString(failure.what());
        }
    }
    TLog::Global().Error(failed.toStdString());
    Messages().Error(Parent, QStringLiteral("Tarnwick"), failed);
    Closing = true;
    emit finished();
    deleteLater();
}

void TConvertWizard::ShowLoadedSession()
{
    Summary->ShowSummary(QString::fromStdString(Session_->GetDescription()));
    Summary->show();
    Summary->raise();
    Summary->activateWindow();
}

void TConvertWizard::GoTo(TWizardDlg* from, TWizardDlg* to)
{
    if (from) {
        to->setGeometry(from->geometry());
    }
    to->show();
    to->raise();
    to->activateWindow();
    if (from)
        from->hide();
}

void TConvertWizard::Back(TWizardDlg* from)
{
    const auto at = std::find(Dialogs.begin(), Dialogs.end(), from);
    if (at == Dialogs.end() || at == Dialogs.begin())
        return;
    GoTo(from, *(at - 1));
}

void TConvertWizard::TargetNext()
{
    Config->Controller(TConvertSessionViewConfiguration::DestSet)->SaveSessionOptions();
    TTableDestController& tableDest = TableDest();
    if (tableDest.Described()) {
        TargetGoOn();
        return;
    }
    // The chosen table's description is read first (on the worker, with Back
    // off too); the field map follows it, then Next goes on. A failed read is
    // shown and the step stays.
    Target->BackButton()->setEnabled(false);
    tableDest.DescribeThen([this](bool described) {
        Target->BackButton()->setEnabled(true);
        if (described)
            Guarded([this] {
                TableDest().ViewChanged(nullptr);
                TargetGoOn();
            });
    });
}

void TConvertWizard::TargetGoOn()
{
    TDataConvertController* dest = Config->Controller(TConvertSessionViewConfiguration::DestSet);
    TDataConvertController* fieldMap = Config->Controller(TConvertSessionViewConfiguration::FieldMap);
    if (!dest->Validate() || !fieldMap->Validate())
        return;
    fieldMap->SaveAndNotify();
    Summary->ShowSummary(QString::fromStdString(Session_->GetDescription()));
    GoTo(Target, Summary);
}

void TConvertWizard::SummaryNext()
{
    if (Reads && Reads->Busy()) {
        if (!RunWaiting) {
            RunWaiting = true;
            Reads->WhenIdle([this] {
                RunWaiting = false;
                Guarded([this] { SummaryNext(); });
            });
        }
        return;
    }
    Config->SaveSessionOptions();
    GoTo(Summary, Convert);
    Convert->BeginRun();
    const bool started = Executer().Execute([this](bool) {
        Convert->EndRun();
        if (auto* items = Config->Controller(TConvertSessionViewConfiguration::ItemMap))
            items->LoadSessionOptions();
    });
    if (!started)
        Convert->EndRun();
}

void TConvertWizard::CloseAll(TWizardDlg* closed)
{
    if (Closing)
        return;
    Closing = true;
    for (TWizardDlg* dialog : Dialogs) {
        if (dialog == closed)
            continue;
        if (dialog == Convert)
            Convert->ForceClose();
        else
            dialog->close();
    }
    emit finished();
    deleteLater();
}

// ---- 1 to 1

T1To1Wizard::T1To1Wizard(const std::string& storeKind, TDBSchemaSource* dest, QWidget* parent)
    : TConvertWizard("JsonToTable", storeKind, dest, parent)
{
    Create();
}

void T1To1Wizard::CreateSourceDialogs()
{
    if (Session_->ConvertTypeOptions().SourceStoreType == "Url") {
        Url = AddStep<TOpenUrlDlg>();
        Url->BackButton()->hide();
        connect(Url, &TWizardDlg::nextClicked, this, [this] { Guarded([this] { UrlNext(); }); });
    }
    Source = AddStep<TOpenJsonDlg>();
    if (!Url)
        Source->BackButton()->hide();
    connect(Source, &TWizardDlg::nextClicked, this, [this] {
        Guarded([this] {
            TDataConvertController* source = Config->Controller(TConvertSessionViewConfiguration::SourceSet);
            if (!source->Validate())
                return;
            source->SaveAndNotify();
            GoTo(Source, Target);
        });
    });
}

void T1To1Wizard::FillSteps()
{
    if (Url)
        StepTexts = {QStringLiteral("Url=Open Url"), QStringLiteral("Source=Config Source")};
    else
        StepTexts = {QStringLiteral("Source=Open Source")};
    StepTexts << QStringLiteral("Target=Set Target") << QStringLiteral("Summary=Summary")
              << QStringLiteral("Convert=Convert Data");
}

void T1To1Wizard::UrlNext()
{
    Url->CheckNext([this] {
        Guarded([this] {
            GoTo(Url, Source);
            auto& sourceSet = dynamic_cast<T1ItemSourceSetController&>(
                *Config->Controller(TConvertSessionViewConfiguration::SourceSet));
            sourceSet.Source().SetFileName(Url->SaveToFileName().trimmed().toStdString());
            if (auto* options = Session_->SourceSetOptions().CurrentSourceOptions())
                if (auto* file = dynamic_cast<TSourceOptions*>(options))
                    file->SetParam("Url", Url->Url().trimmed().toStdString());
        });
    });
}

void T1To1Wizard::ShowLoadedSession()
{
    if (!Url) {
        TConvertWizard::ShowLoadedSession();
        return;
    }
    auto* options = dynamic_cast<TSourceOptions*>(Session_->SourceSetOptions().CurrentSourceOptions());
    if (options) {
        Url->SetUrl(QString::fromStdString(options->GetParam("Url")));
        Url->SetSaveToFileName(QString::fromStdString(options->GetParam("DataFile")));
    }
    ShowWizard();
}

void T1To1Wizard::BindPackages()
{
    auto source = std::make_unique<TJsonSourceUIPackage>("SetType1To1");
    source->BindControls(Source);
    Package->SetPart(TConvertUIPackage::SourceSet, std::move(source));
}

} // namespace tarnwick

namespace tarnwick {

// ---- N to 1

TNTo1Wizard::TNTo1Wizard(TDBSchemaSource* dest, QWidget* parent)
    : TConvertWizard("JsonSetToTable", "", dest, parent)
{
    Create();
}

void TNTo1Wizard::CreateSourceDialogs()
{
    Folder = AddStep<TOpenFolderDlg>(QString::fromLatin1(TCorvandSessionObjectFactory::kFolderFilter));
    Folder->BackButton()->hide();
    connect(Folder, &TWizardDlg::nextClicked, this, [this] { Guarded([this] { FolderNext(); }); });
    // JSON is a file type: its reading is configured on the folder's first file.
    Config_ = AddStep<TOpenJsonDlg>();
    connect(Config_, &TWizardDlg::nextClicked, this, [this] {
        Guarded([this] {
            if (Config->Controller(TConvertSessionViewConfiguration::SourceSet)->Validate()) {
                Config->Controller(TConvertSessionViewConfiguration::SourceSet)->SaveAndNotify();
                GoTo(Config_, Target);
            }
        });
    });
}

void TNTo1Wizard::FolderNext()
{
    auto& sourceSet =
        dynamic_cast<TNItemSourceSetController&>(*Config->Controller(TConvertSessionViewConfiguration::SourceSet));
    TFolderChoiceView& folder = sourceSet.Choice().FolderView();
    if (folder.Scanning())
        return;
    // A folder not scanned yet is scanned on a worker, and Next comes back here
    // once files were found.
    folder.AfterPreview = [this] { Guarded([this] { FolderNext(); }); };
    // Telling of the folder points the source at its first file and has the
    // next step's page read it on its worker (FolderChanged).
    sourceSet.Choice().SaveAndNotify();
    // The first file may still be read on that page; its Next checks it.
    if (!sourceSet.Choice().Validate())
        return;
    sourceSet.SaveAndNotify();
    GoTo(Folder, Config_);
}

void TNTo1Wizard::FillSteps()
{
    StepTexts = {QStringLiteral("Open Source=Open Source Set"), QStringLiteral("Source Config=Config Source"),
                 QStringLiteral("Target=Set Target"), QStringLiteral("Summary=Summary"),
                 QStringLiteral("Convert=Convert Data")};
}

void TNTo1Wizard::BindPackages()
{
    auto source = std::make_unique<TNItemSourceSetUIPackage>();
    source->Folder.BindControls(Folder);
    source->Source.BindControls(Config_);
    Package->SetPart(TConvertUIPackage::SourceSet, std::move(source));
}

} // namespace tarnwick
