#pragma once
// Makes the program's main window.
class QMainWindow;

namespace tarnwick {

// A new main window without parent, over the application's destination
// database; the caller owns it.
QMainWindow* CreateMainWindow();

// Enters the main window's dialog classes in the class registry (the logon
// dialog as "UPostgresLogonForm.TPostgresLogonForm").
void RegisterMainWindowClasses();

} // namespace tarnwick
