#pragma once
// "Database Information": the type and server version of the connected
// databases, with Copy.
#include <QDialog>

class QPlainTextEdit;

namespace tarnwick {

class TDBInfoDlg : public QDialog {
    Q_OBJECT
public:
    explicit TDBInfoDlg(QWidget* parent = nullptr);

    // "[Source DB]" and "[Target DB]" blocks, each left out when its description is empty.
    static QString InfoText(const QString& sourceDescription, const QString& targetDescription);
    void ShowInfo(const QString& sourceDescription, const QString& targetDescription);
    QString Text() const;

private:
    QPlainTextEdit* memInfo;
};

} // namespace tarnwick
