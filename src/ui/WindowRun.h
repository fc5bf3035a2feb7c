#pragma once
// The windowed run: the toolkit's application object, the exception report,
// the window classes in the class registry, and the main window. Free of Qt,
// so that the entry point can install it without seeing the toolkit.

namespace tarnwick {

class TCorvand;

// Makes the program's windowed run this one (called by the entry point).
void InstallWindowRun();

// Shows the main window and runs the message loop until it closes; returns the
// exit code. Without a usable display it prints one line and returns 2.
int RunWindow(TCorvand& app);

// Enters the window classes in the class registry under their qualified names
// (once per process).
void RegisterWindowClasses();

} // namespace tarnwick
