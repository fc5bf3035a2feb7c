#pragma once
// The child windows of the main window as tabs of one tab strip: one tab per
// child window, the window itself being the tab's page. The strip is hidden
// while it has no tabs.
#include <QObject>
#include <QString>

#include <functional>

class QMenu;
class QTabWidget;
class QWidget;

namespace tarnwick {

class TMDIPager : public QObject {
    Q_OBJECT
public:
    // The strip is the main window's; the pager gives it its pop-up menu.
    explicit TMDIPager(QTabWidget* tabs);

    // Adds `form` (a new window, taken over) with the caption as a new tab and
    // shows it. Null when `make` fails: an error box "System Error" says why.
    QWidget* AddChild(const std::function<QWidget*(QWidget* parent)>& make, const QString& caption);
    // Closes the window of the tab; false when the window refused to close.
    // Afterwards the tab before it is active, or the last one when it was first.
    bool CloseTab(int index);
    // Every window, last first; stops at one that refuses.
    bool CloseAll();
    int Count() const;
    void Activate(int index);
    QWidget* Active() const;
    QWidget* Child(int index) const;
    // A name that is empty after trimming changes nothing.
    void Rename(int index, const QString& name);
    // The dialog "Rename Tab Name" for the tab (not modal to the test's thread:
    // it reports through its own buttons).
    void ShowRenameDialog(int index);

signals:
    void countChanged(int count);

private:
    void ShowTabMenu(const QPoint& at);
    void UpdateVisibility();

    QTabWidget* Tabs;
    QMenu* TabMenu;
    int MenuTab = -1;
};

} // namespace tarnwick
