#include "ui/tablecreate/SqlView.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QFontDatabase>

namespace tarnwick {

QsciScintilla* NewSqlView(QWidget* parent, const QString& objectName)
{
    auto* view = new QsciScintilla(parent);
    view->setObjectName(objectName);
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* lexer = new QsciLexerSQL(view);
    lexer->setDefaultFont(font);
    lexer->setFont(font);
    view->setLexer(lexer);
    view->setUtf8(true);
    view->setMarginType(0, QsciScintilla::NumberMargin);
    view->setMarginsFont(font);
    view->setMarginWidth(0, QStringLiteral("0000"));
    view->setReadOnly(true);
    view->setWrapMode(QsciScintilla::WrapNone);
    return view;
}

} // namespace tarnwick
