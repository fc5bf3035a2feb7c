/*
 * Tests the page framework of the conversion dialogs with packages, views and controllers defined
 * here. Packages bind controls by name regardless of case and name any missing or wrong control,
 * and PackageAs names the real type on a failed cast. A controller fills its view with events
 * muted and saves on a user edit, then notifies its owner. An owner walks its sub-controllers in a
 * fixed order and logs failures at each level. The controllers record their calls in the shared
 * Journal, which each test clears before checking an order. The view configuration hands each part
 * its session options and forwards change notices between parts.
 */
#include "convert/CorvandSessionObjectFactory.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "support/TempDir.h"
#include "ui/framework/ConvertSessionViewConfiguration.h"
#include "ui/framework/DataConvertController.h"
#include "ui/framework/DataConvertView.h"
#include "ui/framework/PartUIPackages.h"
#include "ui/framework/UIPackage.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// Runs f and returns what its std::exception says, or "(no exception)", so the tests can compare
// error messages as plain strings.
template <class F>
std::string messageOf(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

// A page part like the row selection: a drop-down, a spin edit, an optional label.
class TRowsPackage : public TPartUIPackage {
public:
    QComboBox* cbbConvertRows = nullptr;
    QSpinBox* edtSkipRows = nullptr;
    QLabel* lblOptional = nullptr;
    // A missing control, or one of another class, makes FindControl throw. FindOptionalControl
    // leaves the pointer null when the control is absent.
    void BindControls(QWidget* dialog) override
    {
        cbbConvertRows = FindControl<QComboBox>(dialog, "cbbConvertRows");
        edtSkipRows = FindControl<QSpinBox>(dialog, "edtSkipRows");
        lblOptional = FindOptionalControl<QLabel>(dialog, "lblOptional");
    }
};

class TNameEditPackage : public TPartUIPackage {
public:
    QLineEdit* edtName = nullptr;
    void BindControls(QWidget* dialog) override { edtName = FindControl<QLineEdit>(dialog, "edtName"); }
};

// A dialog holding the named controls, nested in a frame like a real form.
struct TestDialog {
    QDialog dialog;
    // Each control is reparented into a frame owned by the dialog, so all of them are freed with
    // it. Binding has to reach these grandchildren, not only direct children.
    explicit TestDialog(const std::vector<std::pair<QWidget*, QString>>& controls)
    {
        dialog.setObjectName("TestDlg");
        auto* frame = new QWidget(&dialog);
        for (const auto& [control, name] : controls) {
            control->setParent(frame);
            control->setObjectName(name);
        }
    }
};

} // namespace

TEST(UIPackage, BindsByNameWithoutRegardToCase)
{
    // The object names differ in case from the names the package asks for.
    TestDialog form({{new QComboBox, "CBBCONVERTROWS"}, {new QSpinBox, "edtskiprows"}});
    TRowsPackage package;
    package.BindControls(&form.dialog);
    EXPECT_EQ(package.cbbConvertRows->objectName(), "CBBCONVERTROWS");
    EXPECT_EQ(package.edtSkipRows->objectName(), "edtskiprows");
    EXPECT_EQ(package.lblOptional, nullptr) << "an optional control may be absent";
}

TEST(UIPackage, MissingControlWrongKindAndWrongPackageClassAreNamed)
{
    TestDialog missing({{new QComboBox, "cbbConvertRows"}});
    TRowsPackage package;
    // The message names both the control and the dialog's object name.
    EXPECT_EQ(messageOf([&] { package.BindControls(&missing.dialog); }), "Can not find 'edtSkipRows' in 'TestDlg'");

    TestDialog wrongKind({{new QComboBox, "cbbConvertRows"}, {new QLabel, "edtSkipRows"}});
    EXPECT_EQ(messageOf([&] { package.BindControls(&wrongKind.dialog); }),
              "Control 'edtSkipRows' in 'TestDlg' is a QLabel, not a QSpinBox");

    TPartUIPackage plain;
    // PackageAs checks the object's real class. The message gives the class asked for and the real
    // one, both for a plain package and for another subclass.
    EXPECT_EQ(messageOf([&] { PackageAs<TRowsPackage>(&plain); }),
              "Cast Error: TPartUIPackage to TRowsPackage, Real type: TPartUIPackage");
    TNameEditPackage other;
    EXPECT_EQ(messageOf([&] { PackageAs<TRowsPackage>(&other); }),
              "Cast Error: TPartUIPackage to TRowsPackage, Real type: TNameEditPackage");
    // A matching cast returns the very same object.
    EXPECT_EQ(&PackageAs<TNameEditPackage>(&other), &other);
}

namespace {

// Calls of every controller in one journal, to check the order of the walks.
std::vector<std::string> Journal;

// Options holding one name, with a count of change hooks.
class TNameOptions : public TDataConvertModel {
public:
    std::string Name;
    int ChangeHooks = 0;
    void SaveToFile(const std::string&, const std::string&) const override {}
    void LoadFromFile(const std::string&, const std::string&) override {}
    bool Equals(const TDataConvertModel&) const override { return false; }
    // Counts how often the framework reports a change to these options.
    void Changed() override { ++ChangeHooks; }
};

// A view over one line edit whose edits count as user changes.
class TNameView : public TDataConvertView {
public:
    // The handler is registered under "OnChange" so that muting can detach it. Each call counts
    // itself and reports the edit, as sender, through NotifyChanged.
    explicit TNameView(TNameEditPackage& package) : Edit(package.edtName)
    {
        AddMutedEvent(Edit, "OnChange", &QLineEdit::textChanged, [this] {
            ++Handled;
            NotifyChanged(Edit);
        });
    }
    QLineEdit* Edit;
    int Handled = 0;
    bool Valid = true;
    // Records "view" so the tests can see where the view's check falls in the validation walk.
    bool ValidateView() override
    {
        Journal.push_back("view");
        return Valid;
    }
};

class TNameController : public TDataConvertController {
public:
    explicit TNameController(std::string label = "name") : Label(std::move(label)) {}
    std::string Label;
    bool Valid = true;
    bool FailLoad = false;
    bool FailSave = false;
    // Both casts rely on InitUI installing a TNameView and on SetOptions having been given a
    // TNameOptions.
    TNameView& NameView() { return static_cast<TNameView&>(*View()); }
    TNameOptions& NameOptions() { return static_cast<TNameOptions&>(*Options); }

protected:
    // Package<TNameEditPackage>() throws a Cast Error when the controller was initialised with
    // another package class.
    void InitUI() override { SetView(std::make_unique<TNameView>(Package<TNameEditPackage>())); }
    // Events are muted while the text is filled, so filling is not taken as a user edit. When
    // FailLoad throws, the unmute here is skipped, and the test expects the framework to unmute
    // the view itself.
    void DoLoadSessionOptions() override
    {
        Journal.push_back("load " + Label);
        NameView().MuteEvents();
        NameView().Edit->setText(QString::fromStdString(NameOptions().Name));
        if (FailLoad)
            throw Exception("the options do not fit the page");
        NameView().UnmuteEvents();
    }
    void DoSaveSessionOptions() override
    {
        Journal.push_back("save " + Label);
        if (FailSave)
            throw Exception("the page holds no name");
        NameOptions().Name = NameView().Edit->text().toStdString();
    }
    bool DoValidate() override
    {
        Journal.push_back("validate " + Label);
        return Valid;
    }
};

// A controller without a view of its own that owns two name controllers.
class TPairController : public TDataConvertController {
public:
    TNameController* First;
    TNameController* Second;
    bool InitSubs = true;
    // AddSubController takes ownership and returns a base reference. The casts keep typed pointers
    // for the tests.
    TPairController()
    {
        First = static_cast<TNameController*>(&AddSubController(std::make_unique<TNameController>("first")));
        Second = static_cast<TNameController*>(&AddSubController(std::make_unique<TNameController>("second")));
    }
    TNameEditPackage FirstPackage, SecondPackage;

protected:
    // With InitSubs false the base version runs, which is expected to throw a message naming this
    // class.
    void InitUIForSubControllers() override
    {
        if (!InitSubs)
            return TDataConvertController::InitUIForSubControllers();
        First->Initialize(&FirstPackage);
        Second->Initialize(&SecondPackage);
    }
    void DoLoadSessionOptions() override { Journal.push_back("load pair"); }
    void DoSaveSessionOptions() override { Journal.push_back("save pair"); }
    bool DoValidate() override
    {
        Journal.push_back("validate pair");
        return true;
    }
};

class PageFrameworkTest : public ::testing::Test {
protected:
    // Two dialogs, each with one edit named edtName, one for each name controller of the pair.
    TestDialog form{{{new QLineEdit, "edtName"}}};
    TestDialog form2{{{new QLineEdit, "edtName"}}};
    TNameOptions options, options2;
    // A plain package, for controllers that bind nothing themselves and for provoking cast errors.
    TPartUIPackage none;
    void SetUp() override
    {
        Journal.clear();
        form.dialog.show();
    }
    // The pair over the two dialogs and option sets, initialised.
    void InitializePair(TPairController& pair)
    {
        pair.FirstPackage.BindControls(&form.dialog);
        pair.SecondPackage.BindControls(&form2.dialog);
        pair.First->SetOptions(&options);
        pair.Second->SetOptions(&options2);
        pair.Initialize(&none);
    }
};

} // namespace

// Loading fills the edit with no handler call and no notice. One typed "!" then runs the handler
// once, saves "from the session!" into the options, calls Changed once and notifies with the edit
// as sender.
TEST_F(PageFrameworkTest, FillingIsNoEditButTypingIsAndReachesTheOwner)
{
    TNameEditPackage package;
    package.BindControls(&form.dialog);
    TNameController controller;
    controller.SetOptions(&options);
    controller.Initialize(&package);
    std::vector<QObject*> notices;
    controller.OnChanged = [&](QObject* sender) { notices.push_back(sender); };

    options.Name = "from the session";
    controller.LoadSessionOptions();
    EXPECT_EQ(package.edtName->text(), "from the session");
    EXPECT_EQ(controller.NameView().Handled, 0);
    EXPECT_FALSE(controller.NameView().EventsMuted());
    EXPECT_TRUE(notices.empty());

    QTest::keyClicks(package.edtName, "!");
    EXPECT_EQ(controller.NameView().Handled, 1);
    EXPECT_EQ(options.Name, "from the session!") << "the edit is saved into the options at once";
    EXPECT_EQ(options.ChangeHooks, 1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], package.edtName);
}

// Muting does not nest. Trace: "a" while muted gives 0; after one unmute "b" gives 1; a second
// unmute attaches nothing extra, so "c" gives 2, not 3; "d" inside the scope is ignored and "e"
// gives 3.
TEST_F(PageFrameworkTest, MutingTwiceOrUnmutingTwiceNeitherLosesNorDoublesTheHandler)
{
    TNameEditPackage package;
    package.BindControls(&form.dialog);
    TNameView view(package);
    view.MuteEvents();
    view.MuteEvents();
    package.edtName->setText("a");
    EXPECT_EQ(view.Handled, 0);
    view.UnmuteEvents();
    package.edtName->setText("b");
    EXPECT_EQ(view.Handled, 1);
    view.UnmuteEvents();
    package.edtName->setText("c");
    EXPECT_EQ(view.Handled, 2);
    {
        TMutedEventsScope muted(view);
        package.edtName->setText("d");
    }
    package.edtName->setText("e");
    EXPECT_EQ(view.Handled, 3);
}

// Load runs the owner first and then each sub in order, and save runs the subs first and the owner
// last. Validation runs the owner, then each sub's view before that sub's DoValidate, and stops at
// the first false.
TEST_F(PageFrameworkTest, WalksLoadOwnerFirstSaveOwnerLastAndValidationStopsAtTheFirstFailure)
{
    TPairController pair;
    InitializePair(pair);

    pair.LoadSessionOptions();
    pair.SaveSessionOptions();
    EXPECT_EQ(Journal, (std::vector<std::string>{"load pair", "load first", "load second", "save first",
                                                 "save second", "save pair"}));

    Journal.clear();
    pair.First->Valid = false;
    EXPECT_FALSE(pair.Validate());
    // The first controller fails, so the second is never reached.
    EXPECT_EQ(Journal, (std::vector<std::string>{"validate pair", "view", "validate first"}))
        << "the second controller is not validated";

    Journal.clear();
    pair.First->Valid = true;
    pair.First->NameView().Valid = false;
    EXPECT_FALSE(pair.Validate());
    // A failing view stops the walk before its controller's own check.
    EXPECT_EQ(Journal, (std::vector<std::string>{"validate pair", "view"})) << "a view that fails ends the walk";

    // A sub-controller's edit passes through the owner, which saves itself too.
    Journal.clear();
    int notices = 0;
    pair.OnChanged = [&](QObject*) { ++notices; };
    form2.dialog.show();
    QTest::keyClicks(pair.SecondPackage.edtName, "x");
    // The edit saves only the second controller and then the owner, and the owner's OnChanged
    // fires exactly once.
    EXPECT_EQ(Journal, (std::vector<std::string>{"save second", "save pair"}));
    EXPECT_EQ(notices, 1);
}

// The first sub's load throws. It logs its own message with class and method, the owner then logs
// and throws "Can not load session", and the second sub is never loaded.
TEST_F(PageFrameworkTest, AFailedLoadIsLoggedByEveryLevelAndLeavesThePageListening)
{
    TMemoryLogAppender errors;
    errors.SetErrorLevel();
    TLog::Global().AddAppender(&errors);

    TPairController pair;
    InitializePair(pair);
    pair.First->FailLoad = true;

    EXPECT_EQ(messageOf([&] { pair.LoadSessionOptions(); }), "Can not load session");
    TLog::Global().RemoveAppender(&errors);
    const std::string log = errors.GetText();
    const auto inner = log.find("[error]\tClass: TNameController.LoadSessionOptions, the options do not fit the page");
    const auto outer = log.find("[error]\tClass: TPairController.LoadSessionOptions, Can not load session");
    EXPECT_NE(inner, std::string::npos) << log;
    EXPECT_NE(outer, std::string::npos) << log;
    // The inner error is logged before the owner's.
    EXPECT_LT(inner, outer);
    EXPECT_EQ(std::count(Journal.begin(), Journal.end(), "load second"), 0);

    // Even after the failed load the view is unmuted and still handles typing.
    EXPECT_FALSE(pair.First->NameView().EventsMuted());
    QTest::keyClicks(pair.FirstPackage.edtName, "y");
    EXPECT_EQ(pair.First->NameView().Handled, 1) << "the page still reacts to the user";
}

TEST_F(PageFrameworkTest, SaveFailureAndMissingSubControllerInitialisationAreReported)
{
    TPairController pair;
    pair.InitSubs = false;
    EXPECT_EQ(messageOf([&] { pair.Initialize(&none); }), "Should inherited InitUIForSubControllers for TPairController");

    TNameController controller;
    controller.SetOptions(&options);
    // The name controller needs a TNameEditPackage but gets a plain one, so the cast fails during
    // initialisation.
    EXPECT_EQ(messageOf([&] { controller.Initialize(&none); }),
              "Cast Error: TPartUIPackage to TNameEditPackage, Real type: TPartUIPackage");

    TMemoryLogAppender errors;
    errors.SetErrorLevel();
    TLog::Global().AddAppender(&errors);
    TNameEditPackage package;
    package.BindControls(&form.dialog);
    TNameController saving;
    saving.SetOptions(&options);
    saving.Initialize(&package);
    saving.FailSave = true;
    // A save failure is logged with its cause and rethrown as "Can not save session".
    EXPECT_EQ(messageOf([&] { saving.SaveSessionOptions(); }), "Can not save session");
    TLog::Global().RemoveAppender(&errors);
    EXPECT_NE(errors.GetText().find("[error]\tClass: TNameController.SaveSessionOptions, the page holds no name"),
              std::string::npos)
        << errors.GetText();
}

namespace {

// Records what the configuration hands it and journals each change notice under its label.
class TRecordingController : public TDataConvertController {
public:
    explicit TRecordingController(std::string label) : Label(std::move(label)) {}
    std::string Label;
    TDataConvertModel* Given = nullptr;
    TSourceOptionsBase* ItemSource = nullptr;
    TConvertSession* Session = nullptr;
    bool Initialized = false;
    void SetOptions(TDataConvertModel* options) override
    {
        TDataConvertController::SetOptions(options);
        Given = options;
    }
    void SetItemOptions(TSourceOptionsBase* source, TDestOptionsBase*) override { ItemSource = source; }
    void SetSession(TConvertSession* session) override { Session = session; }
    void SourceChanged() override { Journal.push_back(Label + " source"); }
    void DestChanged() override { Journal.push_back(Label + " dest"); }
    void FieldMapChanged() override { Journal.push_back(Label + " fieldmap"); }
    // Public so the test can raise a change with no sender.
    void Changed() { NotifyChanged(nullptr); }

protected:
    void InitUI() override { Initialized = true; }
};

// Gives every part a recording controller labelled with the part's name.
class TRecordingFactory : public TConvertControllerFactory {
public:
    std::unique_ptr<TDataConvertController> Make(const char* label) { return std::make_unique<TRecordingController>(label); }
    std::unique_ptr<TDataConvertController> NewSourceSetController(const TConvertTypeOptions&) override { return Make("sourceset"); }
    std::unique_ptr<TDataConvertController> NewDestSetController(const TConvertTypeOptions&) override { return Make("destset"); }
    std::unique_ptr<TDataConvertController> NewItemMapController(const TConvertTypeOptions&) override { return Make("itemmap"); }
    std::unique_ptr<TDataConvertController> NewFieldMapController(const TConvertTypeOptions&) override { return Make("fieldmap"); }
    std::unique_ptr<TDataConvertController> NewPreviewController(const TConvertTypeOptions&) override { return Make("preview"); }
    std::unique_ptr<TDataConvertController> NewRowsSelectController() override { return Make("rows"); }
    std::unique_ptr<TDataConvertController> NewExecuteController(const TConvertTypeOptions&) override { return Make("execute"); }
    std::unique_ptr<TDataConvertController> NewMiscController() override { return Make("misc"); }
};

} // namespace

TEST(ViewConfiguration, OptionsGoToTheirControllersAndChangesReachTheOthersInOrder)
{
    // XDG_CONFIG_HOME points at a temporary folder only while the session and configuration are
    // built, then is unset again.
    test::TempDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    TCorvandSessionObjectFactory sessions;
    auto session = sessions.NewSession(std::make_unique<TConvertTypeOptions>("JsonToTable"));
    TConvertUIPackage package;
    TRecordingFactory factory;
    TConvertSessionViewConfiguration configuration(*session, package, factory);
    ::unsetenv("XDG_CONFIG_HOME");

    auto rec = [&](TConvertSessionViewConfiguration::TPart part) {
        return static_cast<TRecordingController*>(configuration.Controller(part));
    };
    using C = TConvertSessionViewConfiguration;
    EXPECT_EQ(rec(C::SourceSet)->Given, &session->SourceSetOptions());
    EXPECT_EQ(rec(C::DestSet)->Given, &session->DestSetOptions());
    EXPECT_EQ(rec(C::ItemMap)->Given, &session->ItemMapOptions());
    // The field map part gets the current source options as its item options, not a set of options
    // of its own.
    EXPECT_EQ(rec(C::FieldMap)->ItemSource, session->SourceSetOptions().CurrentSourceOptions());
    EXPECT_EQ(rec(C::RowsSelect)->Given, &session->RowsSelectOptions());
    EXPECT_EQ(rec(C::Execute)->Session, session.get());
    EXPECT_EQ(rec(C::Misc)->Given, &session->MiscOptions());
    // Every part's InitUI must have run.
    for (int part = 0; part < C::PartCount; ++part)
        EXPECT_TRUE(rec(C::TPart(part))->Initialized) << part;

    Journal.clear();
    rec(C::SourceSet)->Changed();
    rec(C::DestSet)->Changed();
    rec(C::FieldMap)->Changed();
    rec(C::Misc)->Changed();   // nobody listens to the miscellaneous part
    // A source change reaches destset, itemmap, fieldmap and preview in that order. A dest change
    // reaches itemmap and fieldmap, a field map change only preview, and misc nothing.
    EXPECT_EQ(Journal, (std::vector<std::string>{"destset source", "itemmap source", "fieldmap source",
                                                 "preview source", "itemmap dest", "fieldmap dest",
                                                 "preview fieldmap"}));
}

// With a grdTables grid the run binds a grid batch output. Without one it takes the progress-bar
// batch output, whose controls lack lblBatchPercent here, so binding throws.
TEST(PartUIPackages, TheSetRunBindsAGridWhenTheDialogHasOneElseAProgressBar)
{
    auto executeControls = [] {
        return std::vector<std::pair<QWidget*, QString>>{
            {new QProgressBar, "pbConvert"}, {new QLabel, "lblMessage"},        {new QLabel, "lblNotify"},
            {new QLabel, "lblPercent"},      {new QPlainTextEdit, "memOutput"}, {new QPushButton, "btnView"}};
    };
    auto withGrid = executeControls();
    withGrid.push_back({new QTableView, "grdTables"});
    TestDialog gridForm(withGrid);
    TNItemConvertExecuteUIPackage gridPackage;
    gridPackage.BindControls(&gridForm.dialog);
    EXPECT_NE(dynamic_cast<TGridBatchOutputUIPackage*>(gridPackage.BatchOutput.get()), nullptr);
    EXPECT_NE(gridPackage.Output.memOutput, nullptr);

    auto withBar = executeControls();
    withBar.push_back({new QProgressBar, "pbBatch"});
    withBar.push_back({new QLabel, "lblBatchMessage"});
    withBar.push_back({new QLabel, "lblBatchNotify"});
    TestDialog barForm(withBar);
    TNItemConvertExecuteUIPackage barPackage;
    EXPECT_EQ(messageOf([&] { barPackage.BindControls(&barForm.dialog); }), "Can not find 'lblBatchPercent' in 'TestDlg'");
    // The progress-bar output was already chosen before binding failed.
    EXPECT_NE(dynamic_cast<TProgressBatchOutputUIPackage*>(barPackage.BatchOutput.get()), nullptr);
}
