#include "ui/WindowRun.h"

#include "ui/Application.h"

#include "app/App.h"
#include "ui/DisplayCheck.h"
#include "ui/framework/MessageService.h"
#include "ui/main/MainWindowFactory.h"

#include <QMainWindow>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tarnwick {

void RegisterWindowClasses()
{
    // Window classes the factories make by name (the logon dialog, the wizard
    // pages' packages and controllers) are entered here as they are built.
    static const bool once = [] {
        RegisterMainWindowClasses();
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
