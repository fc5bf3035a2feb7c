/*
 * Builds a read-only text dialog in code and fills it with the source and target database
 * descriptions. Its Copy button puts the shown text on the clipboard. ShowInfo formats through
 * InfoText, and Copy reads back through Text, so what is copied is exactly what the edit shows.
 */
#include "ui/main/DBInfoDlg.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {

TDBInfoDlg::TDBInfoDlg(QWidget* parent) : QDialog(parent), memInfo(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("DBInfoDlg"));
    setWindowTitle(QStringLiteral("Database Information"));
    memInfo->setObjectName(QStringLiteral("memInfo"));
    memInfo->setReadOnly(true);
    auto* btnCopy = new QPushButton(QStringLiteral("Copy"), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    auto* btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCopy);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memInfo, 1);
    layout->addLayout(buttons);
    // Copies the visible text, which is empty until ShowInfo has run.
    connect(btnCopy, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(Text()); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    resize(420, 220);
}

QString TDBInfoDlg::InfoText(const QString& sourceDescription, const QString& targetDescription)
{
    QString text;
    // Example: source "A" with an empty target gives "[Source DB]\nA\n\n". Two empty descriptions
    // give an empty string.
    if (!sourceDescription.isEmpty())
        text += "[Source DB]\n" + sourceDescription + "\n\n";
    if (!targetDescription.isEmpty())
        text += "[Target DB]\n" + targetDescription + "\n\n";
    return text;
}

void TDBInfoDlg::ShowInfo(const QString& sourceDescription, const QString& targetDescription)
{
    memInfo->clear();
    QString source = sourceDescription;
    QString target = targetDescription;
    // Copies are taken because QString::replace works in place. Turning "\r\n" into "\n" makes
    // each description's lines end the same way as the headers'.
    memInfo->setPlainText(InfoText(source.replace("\r\n", "\n"), target.replace("\r\n", "\n")));
}

QString TDBInfoDlg::Text() const { return memInfo->toPlainText(); }

} // namespace tarnwick
