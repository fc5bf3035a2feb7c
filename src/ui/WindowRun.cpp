#include "ui/WindowRun.h"

#include "ui/Application.h"

#include "app/App.h"
#include "ui/DisplayCheck.h"
#include "ui/framework/MessageService.h"
#include "ui/main/FormManager.h"
#include "ui/main/MainWindowFactory.h"
#include "sqlconsole/SqlForm.h"

#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tarnwick {

namespace {

QWidget* NewSqlForm(const TSqlWindowRequest& request, QWidget* parent)
{
    auto* form = new TSqlForm(parent);
    form->SetFactory(request.Factory);
    if (!request.FileName.isEmpty()) {
        form->LoadFile(request.FileName);
    } else if (!request.Statement.isEmpty()) {
        form->SetSql(request.Statement);
        // Once the tab is in place, so that the run's first messages show in it.
        QTimer::singleShot(0, form, &TSqlForm::Run);
    }
    return form;
}

} // namespace

void RegisterWindowClasses()
{
    // Window classes the factories make by name (the logon dialog, the wizard
    // pages' packages and controllers) are entered here as they are built.
    static const bool once = [] {
        RegisterMainWindowClasses();
        TDBConvertFormManager::SetSqlWindowMaker(NewSqlForm);
        return true;
    }();
    (void)once;
}

int RunWindow(TCorvand& app)
{
    const TDisplayCheck display = CheckDisplay();
    if (!display.Usable) {
        std::fprintf(stderr, "%s: no display to open the window on (DISPLAY and WAYLAND_DISPLAY give none that "
                             "answers); see %s --help for the command line\n",
                     app.ExeName().c_str(), app.ExeName().c_str());
        return 2;
    }
    if (!display.Platform.empty())
        ::setenv("QT_QPA_PLATFORM", display.Platform.c_str(), 1);

    // The toolkit keeps argc and argv for as long as the application lives.
    std::string exeName = app.ExeName().empty() ? std::string("tarnwick") : app.ExeName();
    int argc = 1;
    char* argv[] = {exeName.data(), nullptr};
    TApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));

    TApp::SetExceptionReport([](const std::string& message) {
        Messages().Error(QApplication::activeWindow(), QStringLiteral("Tarnwick"), QString::fromUtf8(message));
    });
    RegisterWindowClasses();

    int code = 0;
    {
        std::unique_ptr<QMainWindow> window(CreateMainWindow());
        window->show();
        code = QApplication::exec();
    }
    TApp::SetExceptionReport(nullptr);
    return code;
}

void InstallWindowRun() { TCorvand::SetWindowRun(RunWindow); }

} // namespace tarnwick
