/*
 * A dialog showing the run's debug log in a fixed-width font. The constructor fills it once,
 * Refresh reads the log again, and Close accepts the dialog.
 */
#include "ui/framework/LogForm.h"

#include "log/Log.h"
#include "ui_LogForm.h"

#include <QFontDatabase>
#include <QScrollBar>

namespace tarnwick {

TLogForm::TLogForm(QWidget* parent) : QDialog(parent), Form(std::make_unique<Ui::LogForm>())
{
    Form->setupUi(this);
    Form->memLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    connect(Form->btnRefresh, &QPushButton::clicked, this, &TLogForm::Refresh);
    connect(Form->btnClose, &QPushButton::clicked, this, &TLogForm::accept);
    Refresh();
}

TLogForm::~TLogForm() = default;

void TLogForm::Refresh()
{
    // The log keeps Windows line ends; the editor wants plain ones.
    QString text = QString::fromUtf8(TDebugHelper::GetLogText());
    // Replacing CRLF with LF turns, for example, "a\r\nb" into "a\nb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Form->memLog->setPlainText(text);
    // After setPlainText the bar's maximum fits the new text, so setting it there shows the last
    // lines.
    Form->memLog->verticalScrollBar()->setValue(Form->memLog->verticalScrollBar()->maximum());
}

} // namespace tarnwick
