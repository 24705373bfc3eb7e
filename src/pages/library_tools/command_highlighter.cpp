/*
 * Colours the background of one character range in a text document through a syntax highlighter
 * attached to it. The outer object holds the range and colour, and the nested highlighter reads
 * them back for each block it formats. A setter that changes the range or colour ends in
 * repaint(), while setDocument() replaces the highlighter itself.
 */
#include "pages/library_tools/command_highlighter.h"

#include <QTextDocument>

namespace velorin {

class CommandHighlighter::Painter : public QSyntaxHighlighter {
public:
    Painter(CommandHighlighter* owner, QTextDocument* document) : QSyntaxHighlighter(document), m_owner(owner) {}

protected:
    void highlightBlock(const QString& text) override
    {
        // the run is counted over the whole text; each block takes its share
        const int blockStart = currentBlock().position();
        // With start 5, length 10 and a block at position 8 holding 4 characters, from is 8 and to
        // is 12, so the block gets setFormat(0, 4).
        const int from = std::max(m_owner->m_start, blockStart);
        const int to = std::min(m_owner->m_start + m_owner->m_length, blockStart + int(text.size()));
        if (to <= from)
            return;
        QTextCharFormat format;
        format.setBackground(m_owner->m_color);
        setFormat(from - blockStart, to - from, format);
    }

private:
    CommandHighlighter* m_owner;
};

CommandHighlighter::CommandHighlighter(QObject* parent) : QObject(parent) {}

CommandHighlighter::~CommandHighlighter()
{
    // The painter belongs to the document and could outlive this object, so it goes here, before
    // its m_owner dangles. If the document already took it along, the QPointer is null and the
    // delete does nothing.
    delete m_painter.data();
}

void CommandHighlighter::setDocument(QQuickTextDocument* document)
{
    if (document == m_document)
        return;
    delete m_painter.data();
    m_document = document;
    if (m_document && m_document->textDocument())
        m_painter = new Painter(this, m_document->textDocument());
    emit changed();
}

void CommandHighlighter::setStart(int start)
{
    if (start == m_start)
        return;
    m_start = start;
    repaint();
}

void CommandHighlighter::setLength(int length)
{
    if (length == m_length)
        return;
    m_length = length;
    repaint();
}

void CommandHighlighter::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    repaint();
}

void CommandHighlighter::repaint()
{
    if (m_painter)
        m_painter->rehighlight();
    emit changed();
}

} // namespace velorin
