#include "ui/main/MainWindowFactory.h"

#include <QMainWindow>

namespace tarnwick {

QMainWindow* CreateMainWindow()
{
    auto* window = new QMainWindow();
    window->setObjectName("MainForm");
    window->setWindowTitle("Tarnwick");
    return window;
}

} // namespace tarnwick
