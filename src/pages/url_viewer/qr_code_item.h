#pragma once

#include "pages/url_viewer/qr_matrix.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// Paints the QR code of `text` into its square, with rounded modules and a quiet zone.
class QrCode : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY textChanged)
    Q_PROPERTY(int modules READ modules NOTIFY textChanged)
    // Rounded modules look softer; square ones read more reliably on screens and cameras.
    Q_PROPERTY(bool rounded MEMBER m_rounded NOTIFY textChanged)
public:
    explicit QrCode(QQuickItem* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    int modules() const { return m_matrix.size; }

    void paint(QPainter* painter) override;

signals:
    void textChanged();

private:
    QString m_text;
    QColor m_color = Qt::black;
    bool m_rounded = true;
    QrMatrix m_matrix;
};

} // namespace velorin
