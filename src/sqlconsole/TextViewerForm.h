#pragma once
// "Text": a long value of the result grid in a read-only text, both scroll bars.
#include <QDialog>

class QPlainTextEdit;

namespace tarnwick {

class TTextViewerForm : public QDialog {
    Q_OBJECT
public:
    explicit TTextViewerForm(QWidget* parent = nullptr);
    // Shows the text window-modally, centred on the main window.
    void ShowText(const QString& text);
    QPlainTextEdit* Memo() const { return Text; }

private:
    QPlainTextEdit* Text;
};

} // namespace tarnwick
