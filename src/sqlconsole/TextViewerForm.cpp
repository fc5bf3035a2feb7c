/*
 * A dialog holding a read-only, unwrapped, fixed-font plain text and a Close button; `ShowText`
 * fills it and opens it over its parent's window.
 */
#include "sqlconsole/TextViewerForm.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace tarnwick {

TTextViewerForm::TTextViewerForm(QWidget* parent) : QDialog(parent), Text(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("TextViewer"));
    setWindowTitle(QStringLiteral("Text"));
    Text->setObjectName(QStringLiteral("memText"));
    Text->setReadOnly(true);
    Text->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close emits rejected, which closes the dialog through reject.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Text);
    layout->addWidget(buttons);
    resize(600, 400);
}

void TTextViewerForm::ShowText(const QString& text)
{
    Text->setPlainText(text);
    // The dialog's centre is put on the centre of the parent's top-level window; without a parent
    // it keeps its place.
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
        move(main->geometry().center() - rect().center());
    // open() shows the dialog window-modal and returns at once, without waiting for it to close.
    open();
}

} // namespace tarnwick
