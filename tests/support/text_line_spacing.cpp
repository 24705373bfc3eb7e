/*
 * Lays the item's text out again in a plain QTextDocument and compares the item's real content
 * height with the height of that copy.
 */
#include "support/text_line_spacing.h"

#include <QFont>
#include <QQuickItem>
#include <QTextDocument>
#include <QTextOption>

namespace velorin::test {

double lineSpacingOf(const QQuickItem* textEdit)
{
    const QString text = textEdit->property("text").toString();
    if (text.isEmpty())
        return 0;
    QTextDocument single;
    single.setDocumentMargin(textEdit->property("textMargin").toReal());
    single.setDefaultFont(textEdit->property("font").value<QFont>());
    QTextOption option = single.defaultTextOption();
    // TextEdit's wrap modes are QTextOption's
    option.setWrapMode(QTextOption::WrapMode(textEdit->property("wrapMode").toInt()));
    single.setDefaultTextOption(option);
    single.setPlainText(text);
    // The copy has to wrap at the item's width, or a different number of lines would distort the
    // ratio.
    single.setTextWidth(textEdit->width());
    const double height = single.size().height();
    // A content height of 60 against a copy of 40 gives 1.5.
    return height > 0 ? textEdit->property("contentHeight").toReal() / height : 0;
}

} // namespace velorin::test
