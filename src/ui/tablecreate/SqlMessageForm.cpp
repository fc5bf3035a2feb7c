#include "ui/tablecreate/SqlMessageForm.h"

#include "ui/tablecreate/SqlView.h"

#include <Qsci/qsciscintilla.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {

TSqlMessageForm::TSqlMessageForm(QWidget* parent)
    : QDialog(parent), lblMessage(new QLabel(this)), lblError(new QLabel(this)),
      memSql(NewSqlView(this, QStringLiteral("memSql"))), btnOK(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName(QStringLiteral("SqlMessageForm"));
    setWindowTitle(QStringLiteral("Sql Message"));
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setWordWrap(true);
    lblError->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(btnOK, QDialogButtonBox::AcceptRole);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage);
    layout->addWidget(lblError);
    layout->addWidget(memSql, 1);
    layout->addWidget(buttons);
    resize(640, 360);
}

void TSqlMessageForm::ShowResult(bool created, const QString& statements, const QString& error)
{
    lblMessage->setText(created ? QStringLiteral("Table created.") : QStringLiteral("Table create failed."));
    lblError->setText(error);
    lblError->setVisible(!error.isEmpty());
    memSql->setText(statements);
    btnOK->setFocus();
}

} // namespace tarnwick
