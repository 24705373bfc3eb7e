#pragma once

#include "model/pair.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velorin {

// A blurred picture and the key it is compared by (the MD5 of the file it came from).
using BlurredCover = Pair<QByteArray, QString>;

// A cover file as the now-playing background wants it: decoded, scaled to 100 px wide
// (nearest neighbour), blurred with a Gaussian radius of 14 and encoded as JPEG at quality 100;
// the key is the MD5 of the file's bytes. None for a file that is no picture.
std::optional<BlurredCover> blurredCover(const QString& file);

// The blurred background of the playing song, in two slots the view cross-fades between.
// The first call fills slot A at once; a later song waits 1 s, and a picture that differs from
// the one shown replaces it 2 s after the last change (so skipping through songs does not flicker).
class PlayingCoverController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the program")
    Q_PROPERTY(QString imageA READ imageA NOTIFY changed)
    Q_PROPERTY(QString imageB READ imageB NOTIFY changed)
    Q_PROPERTY(bool showingA READ showingA NOTIFY changed)
    Q_PROPERTY(QString image READ image NOTIFY changed)
public:
    struct Timing {
        int waitMs = 1000;
        int debounceMs = 2000;
    };
    // `defaultFile`: the picture shown without a cover ("" for none).
    explicit PlayingCoverController(QString defaultFile = {}, Timing timing = Timing{1000, 2000},
                                    QObject* parent = nullptr);

    // The playing song's cover file, or none.
    QCoro::Task<> loadFor(std::optional<QString> coverFile);

    // "data:image/jpeg;base64,…" sources for an Image; "" for an empty slot.
    QString imageA() const { return sourceOf(m_a); }
    QString imageB() const { return sourceOf(m_b); }
    bool showingA() const { return m_showingA; }
    // Slot A's picture, else the default's.
    QString image() const;

    const std::optional<BlurredCover>& slotA() const { return m_a; }
    const std::optional<BlurredCover>& slotB() const { return m_b; }

signals:
    void changed();

private:
    static QString sourceOf(const std::optional<BlurredCover>& slot);
    std::optional<BlurredCover> decode(const std::optional<QString>& file) const;
    void swap();

    Timing m_timing;
    std::optional<BlurredCover> m_default;
    std::optional<BlurredCover> m_a;
    std::optional<BlurredCover> m_b;
    std::optional<BlurredCover> m_pending;
    bool m_showingA = true;
    QTimer m_debounce;
};

} // namespace velorin
