/*
 * Keeps the blocks of a text edit's document at a chosen proportional line height. Setting a
 * factor applies it at once, and each later contentsChanged signal applies it again; a flag stops
 * the change made by applying from starting another round.
 */
#include "pages/common/text_line_height.h"

#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace velorin {

namespace {

// the block format's unit: percent of the line
qreal percentOf(qreal factor)
{
    // Rounds to whole percent, so 1.15, whose product falls just under 115, gives exactly 115 and
    // the equality test in applyTo() can hold.
    return std::round(factor * 100.0);
}

} // namespace

TextLineHeight::TextLineHeight(QObject* textEdit) : QObject(textEdit)
{
    auto* handle = textEdit ? textEdit->property("textDocument").value<QQuickTextDocument*>() : nullptr;
    m_document = handle ? handle->textDocument() : nullptr;
    if (!m_document) {
        qWarning("TextLineHeight: set on an item without a text document");
        return;
    }
    // After the edit's own handlers: a new text comes as new blocks with the plain format.
    connect(m_document, &QTextDocument::contentsChanged, this, &TextLineHeight::apply);
}

void TextLineHeight::setFactor(qreal factor)
{
    // The negated test also turns away NaN. m_set lets a first factor of 1.0 through, although
    // m_factor already starts at 1.0.
    if (!(factor > 0) || (m_set && factor == m_factor))
        return;
    m_factor = factor;
    m_set = true;
    apply();
    emit factorChanged();
}

void TextLineHeight::apply()
{
    // setting the format changes the contents once more
    if (!m_document || !m_set || m_applying)
        return;
    m_applying = true;
    applyTo(*m_document, m_factor);
    m_applying = false;
}

bool TextLineHeight::applyTo(QTextDocument& document, qreal factor)
{
    const qreal percent = percentOf(factor);
    bool all = true;
    for (QTextBlock block = document.begin(); block.isValid() && all; block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        all = format.lineHeightType() == QTextBlockFormat::ProportionalHeight && format.lineHeight() == percent;
    }
    // Returning here spares the document a needless edit.
    if (all)
        return false;
    QTextBlockFormat format;
    format.setLineHeight(percent, QTextBlockFormat::ProportionalHeight);
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(format);
    return true;
}

} // namespace velorin
