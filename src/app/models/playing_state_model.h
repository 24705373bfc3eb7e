#pragma once

#include <QObject>

namespace velorin {

class PlayerService;

// Whether the active player plays, following the player's playing stream.
class PlayingStateModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed)
public:
    explicit PlayingStateModel(PlayerService& player, QObject* parent = nullptr);

    bool isPlaying() const { return m_playing; }

signals:
    void changed();

private:
    bool m_playing = false;
};

} // namespace velorin
