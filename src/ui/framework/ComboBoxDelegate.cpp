/*
 * Sets grids up for keyboard editing and supplies a drop-down cell editor. createEditor fills a
 * combo box from the items callback, setEditorData selects the cell's text in it, and setModelData
 * writes the box's text back in the edit role. Picking from the list commits straight away through
 * commitData.
 */
#include "ui/framework/ComboBoxDelegate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

namespace tarnwick {

void SetUpEditableGrid(QAbstractItemView* grid)
{
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    grid->setTabKeyNavigation(false);
}

TComboBoxDelegate::TComboBoxDelegate(std::function<QStringList()> items, bool editable, QObject* parent)
    : QStyledItemDelegate(parent), Items(std::move(items)), Editable(editable)
{
}

QWidget* TComboBoxDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("cellEditor"));
    box->setEditable(Editable);
    box->setInsertPolicy(QComboBox::NoInsert);
    // Without an items callback the box opens with an empty list.
    box->addItems(Items ? Items() : QStringList());
    // A choice from the list (by mouse, or by arrow keys) reaches the model at
    // once; the editor stays until Enter, Escape or the focus leaves.
    connect(box, qOverload<int>(&QComboBox::activated), this,
            [this, box] { emit const_cast<TComboBoxDelegate*>(this)->commitData(box); });
    return box;
}

void TComboBoxDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* box = static_cast<QComboBox*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // When the text is not in the list, findText gives -1 and setCurrentIndex(-1) clears the
    // selection. In an editable box, setEditText still shows the cell's own text, for example one
    // typed earlier that the list lacks.
    const int found = box->findText(text);
    if (Editable) {
        box->setCurrentIndex(found);
        box->setEditText(text);
    } else {
        box->setCurrentIndex(found);
    }
}

void TComboBoxDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* box = static_cast<QComboBox*>(editor);
    // For a fixed list, a box with nothing selected (index -1) writes an empty string. An editable
    // box writes whatever text it shows.
    model->setData(index, Editable ? box->currentText() : (box->currentIndex() < 0 ? QString() : box->currentText()),
                   Qt::EditRole);
}

} // namespace tarnwick
