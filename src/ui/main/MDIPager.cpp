/*
 * Keeps the child windows as pages of the main window's tab widget and hides the strip while it
 * has no tabs. AddChild builds a page through the caller's function and selects it. CloseTab asks
 * the page to close before removing its tab. Each change ends in UpdateVisibility, which also
 * emits countChanged. The tab bar's context menu, opened by right click or by Shift+F10 on the
 * bar, records its tab in MenuTab, and the menu's Close and Rename items act on that index.
 */
#include "ui/main/MDIPager.h"

#include "ui/main/MainMessages.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

#include <functional>

namespace tarnwick {

// The pager is a child of the strip, so Qt deletes it together with the strip.
TMDIPager::TMDIPager(QTabWidget* tabs) : QObject(tabs), Tabs(tabs), TabMenu(new QMenu(tabs))
{
    Tabs->setTabsClosable(true);
    Tabs->setMovable(false);
    Tabs->setDocumentMode(true);
    Tabs->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    QAction* close = TabMenu->addAction(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("actTabClose"));
    QAction* rename = TabMenu->addAction(QStringLiteral("Rename"));
    rename->setObjectName(QStringLiteral("actTabRename"));
    // MenuTab is the index that ShowTabMenu recorded when the menu popped up.
    connect(close, &QAction::triggered, this, [this] { CloseTab(MenuTab); });
    connect(rename, &QAction::triggered, this, [this] { ShowRenameDialog(MenuTab); });
    connect(Tabs, &QTabWidget::tabCloseRequested, this, [this](int index) { CloseTab(index); });
    connect(Tabs->tabBar(), &QWidget::customContextMenuRequested, this, &TMDIPager::ShowTabMenu);
    // From the keyboard: the menu of the current tab.
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), Tabs->tabBar(), nullptr, nullptr,
                                  Qt::WidgetShortcut);
    connect(menuKey, &QShortcut::activated, this, [this] {
        if (Tabs->currentIndex() >= 0)
            ShowTabMenu(Tabs->tabBar()->tabRect(Tabs->currentIndex()).center());
    });
    UpdateVisibility();
}

QWidget* TMDIPager::AddChild(const std::function<QWidget*(QWidget*)>& make, const QString& caption)
{
    QWidget* form = nullptr;
    try {
        // make receives the strip as its parent. Only std::exception is caught here, and any other
        // throw propagates to the caller.
        form = make(Tabs);
    } catch (const std::exception& e) {
        mainui::ShowError(Tabs->window(), QString::fromUtf8(e.what()), QStringLiteral("System Error"));
        return nullptr;
    }
    if (!form)
        return nullptr;
    form->setWindowTitle(caption);
    // A window that goes away by itself loses its tab (the strip removes it).
    connect(form, &QObject::destroyed, this, [this] { UpdateVisibility(); }, Qt::QueuedConnection);
    const int index = Tabs->addTab(form, caption);
    Tabs->setCurrentIndex(index);
    UpdateVisibility();
    form->setFocus();
    return form;
}

bool TMDIPager::CloseTab(int index)
{
    QWidget* form = Child(index);
    if (!form)
        return true;
    // close() lets the window refuse, for example in its closeEvent. If it refuses, the tab stays
    // and nothing else changes.
    if (!form->close())
        return false;
    Tabs->removeTab(index);
    // Deletion is deferred. When it happens, the queued destroyed connection runs UpdateVisibility
    // once more.
    form->deleteLater();
    // For example, closing index 2 of 5 tabs activates index 1. Closing index 0 of 3 tabs leaves
    // 2, and then index 1, the last one, becomes active.
    if (Tabs->count() > 0)
        Activate(index > 0 ? index - 1 : Tabs->count() - 1);
    UpdateVisibility();
    return true;
}

bool TMDIPager::CloseAll()
{
    // Closing from the last tab keeps the lower indices valid while tabs are removed.
    for (int index = Tabs->count() - 1; index >= 0; --index)
        if (!CloseTab(index))
            return false;
    return true;
}

int TMDIPager::Count() const { return Tabs->count(); }

void TMDIPager::Activate(int index)
{
    if (index < 0 || index >= Tabs->count())
        return;
    Tabs->setCurrentIndex(index);
    Tabs->widget(index)->raise();
    Tabs->widget(index)->setFocus();
}

QWidget* TMDIPager::Active() const { return Tabs->currentWidget(); }

QWidget* TMDIPager::Child(int index) const
{
    // An out-of-range index, including -1 for "no current tab", gives null. Callers treat that as
    // nothing to do.
    return index >= 0 && index < Tabs->count() ? Tabs->widget(index) : nullptr;
}

void TMDIPager::Rename(int index, const QString& name)
{
    const QString trimmed = name.trimmed();
    // The tab text and the window title are changed together, so they stay equal.
    if (trimmed.isEmpty() || !Child(index))
        return;
    Tabs->setTabText(index, trimmed);
    Child(index)->setWindowTitle(trimmed);
}

void TMDIPager::ShowRenameDialog(int index)
{
    QWidget* form = Child(index);
    if (!form)
        return;
    // The dialog is parented to the top-level window and deletes itself when it closes.
    auto* dialog = new QDialog(Tabs->window());
    dialog->setObjectName(QStringLiteral("TabRenameDlg"));
    dialog->setWindowTitle(QStringLiteral("Rename Tab Name"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* current = new QLabel(Tabs->tabText(index), dialog);
    current->setObjectName(QStringLiteral("lblCurrentName"));
    auto* edit = new QLineEdit(Tabs->tabText(index), dialog);
    edit->setObjectName(QStringLiteral("edtNewName"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->setObjectName(QStringLiteral("btnsRename"));
    auto* form_ = new QFormLayout;
    form_->addRow(QStringLiteral("Current Tab name: "), current);
    form_->addRow(QStringLiteral("&New Tab name: "), edit);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(form_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The tab may have moved or gone while the dialog was open: rename the window's own tab.
    QPointer<QWidget> target(form);
    // The lambda captures edit, which belongs to the dialog, and the dialog still exists when
    // accepted is emitted. indexOf gives the window's current index at that moment.
    connect(dialog, &QDialog::accepted, this, [this, target, edit] {
        if (target)
            Rename(Tabs->indexOf(target), edit->text());
    });
    // open() shows the dialog window-modal and returns at once. The rename happens later, in the
    // accepted handler.
    dialog->open();
}

void TMDIPager::ShowTabMenu(const QPoint& at)
{
    // tabAt gives -1 for a point off every tab, and then no menu appears.
    const int index = Tabs->tabBar()->tabAt(at);
    if (index < 0)
        return;
    // The tab is activated first, so the menu's items act on the tab the user can see.
    Activate(index);
    MenuTab = index;
    TabMenu->popup(Tabs->tabBar()->mapToGlobal(at));
}

void TMDIPager::UpdateVisibility()
{
    Tabs->setVisible(Tabs->count() > 0);
    emit countChanged(Tabs->count());
}

} // namespace tarnwick
