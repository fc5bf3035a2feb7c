#pragma once
// The result window of a table creation ("Sql Message"): whether the table
// was created, the server's error when it was not, and the statements.
#include <QDialog>

class QLabel;
class QPushButton;
class QsciScintilla;

namespace tarnwick {

class TSqlMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TSqlMessageForm(QWidget* parent = nullptr);

    // "Table created." or "Table create failed." with the error, and the statements.
    void ShowResult(bool created, const QString& statements, const QString& error = {});

private:
    QLabel* lblMessage;
    QLabel* lblError;
    QsciScintilla* memSql;
    QPushButton* btnOK;
};

} // namespace tarnwick
