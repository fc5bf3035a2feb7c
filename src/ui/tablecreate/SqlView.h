#pragma once
// The read-only SQL text of the create-table dialog and its result window:
// SQL highlighting, line numbers and a fixed-width font.
#include <QString>

class QWidget;
class QsciScintilla;

namespace tarnwick {

QsciScintilla* NewSqlView(QWidget* parent, const QString& objectName);

} // namespace tarnwick
