/*
 * Builds the main window over the application's destination object factory and enters the
 * PostgreSQL logon dialog in the class registry under its logon base class.
 */
#include "ui/main/MainWindowFactory.h"

#include "app/App.h"
#include "convert/RttiUtil.h"
#include "platform/Exception.h"
#include "ui/main/MainForm.h"
#include "ui/main/PostgresLogonForm.h"

namespace tarnwick {

QMainWindow* CreateMainWindow()
{
    TDBObjectFactory* factory = TDBConvertApp::DBConvertApp().DestDBObjectFactory();
    // TMainForm keeps a reference, so a missing factory has to stop here.
    if (!factory)
        throw Exception("CreateMainWindow: the application has no destination database.");
    return new TMainForm(*factory);
}

void RegisterMainWindowClasses() { TRttiUtil::RegisterClass<TPostgresLogonForm, TDBLogonForm>(); }

} // namespace tarnwick
