#pragma once
// Editing in grids. A cell edited through a drop-down: a fixed list to choose
// from, or an editable one whose list only proposes. The editor opens on a
// key press or a double click and commits on Enter or when the focus leaves,
// so a grid with such cells works by keyboard as well as by mouse.
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemView;

namespace tarnwick {

// Rows selected whole, one at a time; a cell's editor opens on a key press,
// F2, a double click or a click on the current cell; Tab leaves the grid.
void SetUpEditableGrid(QAbstractItemView* grid);

class TComboBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The items are asked for each time an editor opens (the lists change with
    // the table); `editable` lets the user type a text of their own.
    TComboBoxDelegate(std::function<QStringList()> items, bool editable, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    std::function<QStringList()> Items;
    bool Editable;
};

} // namespace tarnwick
