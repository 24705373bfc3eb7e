#pragma once

#include "pages/url_viewer/qr_matrix.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QSvgRenderer;

namespace velorin {

// The program's QR code of `text`: modules in a quiet zone, and the app icon over the middle fifth
// of the code with no modules under it. The code carries quartile error correction (a quarter of
// its code words), four times what the icon hides, so it reads with the icon in place.
class QrCode : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY textChanged)
    Q_PROPERTY(int modules READ modules NOTIFY textChanged)
    // Rounded modules look softer; square ones read more reliably on screens and cameras.
    Q_PROPERTY(bool rounded MEMBER m_rounded NOTIFY textChanged)
public:
    static constexpr QrErrorCorrection kCorrection = QrErrorCorrection::quartile;
    // The icon's side as a share of the code's.
    static constexpr double kIconShare = 0.2;

    explicit QrCode(QQuickItem* parent = nullptr);
    ~QrCode() override;

    QString text() const { return m_text; }
    void setText(const QString& text);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    int modules() const { return m_matrix.size; }

    // Where the icon lies in a code painted into a square of `side`.
    static QRectF iconRect(qreal side);

    void paint(QPainter* painter) override;

signals:
    void textChanged();

private:
    QString m_text;
    QColor m_color = Qt::black;
    bool m_rounded = true;
    QrMatrix m_matrix;
    std::unique_ptr<QSvgRenderer> m_icon;
};

} // namespace velorin
