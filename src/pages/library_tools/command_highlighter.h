#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QSyntaxHighlighter>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// Paints one run of a plain-text TextEdit on a background colour, so that the text itself
// stays plain (a server's path is never read as markup).
class CommandHighlighter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY changed)
    Q_PROPERTY(int start READ start WRITE setStart NOTIFY changed)
    Q_PROPERTY(int length READ length WRITE setLength NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
public:
    explicit CommandHighlighter(QObject* parent = nullptr);
    ~CommandHighlighter() override;

    QQuickTextDocument* document() const { return m_document; }
    void setDocument(QQuickTextDocument* document);
    int start() const { return m_start; }
    void setStart(int start);
    int length() const { return m_length; }
    void setLength(int length);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

signals:
    void changed();

private:
    class Painter;
    void repaint();

    QPointer<QQuickTextDocument> m_document;
    QPointer<QSyntaxHighlighter> m_painter;   // owned by the document too
    int m_start = 0;
    int m_length = 0;
    QColor m_color = QColor(255, 0, 0, 102);
};

} // namespace velorin
