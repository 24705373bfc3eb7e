#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QTextDocument;

namespace velorin {

// The line height of a selectable text, as a factor of the font's line (1.5: half a line more
// between lines). Qt Quick's TextEdit has no such property; its document's blocks do, so this
// sets every block's proportional height and sets it again whenever the text is replaced.
//
//   TextEdit { TextLineHeight.factor: 1.5 }
class TextLineHeight : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("TextLineHeight is set on a TextEdit: TextLineHeight.factor")
    QML_ATTACHED(TextLineHeight)
    Q_PROPERTY(qreal factor READ factor WRITE setFactor NOTIFY factorChanged)
public:
    explicit TextLineHeight(QObject* textEdit);
    static TextLineHeight* qmlAttachedProperties(QObject* object) { return new TextLineHeight(object); }

    qreal factor() const { return m_factor; }
    void setFactor(qreal factor);

    // Gives every block of `document` the line height `factor`; false when all had it already.
    static bool applyTo(QTextDocument& document, qreal factor);

signals:
    void factorChanged();

private:
    void apply();

    QPointer<QTextDocument> m_document;
    qreal m_factor = 1.0;
    bool m_set = false;
    bool m_applying = false;
};

} // namespace velorin
