/*
 * Defines the values that travel from the back-ends and the queue controller to the listeners of
 * playback. One record type serves all kinds of event: its type says which optional field to read,
 * and the static makers set both together so that they cannot disagree. Listeners should look at
 * the type first, since an empty field can itself be the message.
 */
#pragma once

#include "model/enums.h"
#include "player/current_lyric_line.h"
#include "player/queue_item.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace velorin {


// Where playback stands.
struct PlaybackProgress {
    std::chrono::milliseconds position{0};
    std::chrono::milliseconds buffered{0};
    std::chrono::milliseconds duration{0};

    // A copy at a new position; the buffered amount stays, and the duration unless one is given.
    PlaybackProgress withPosition(std::chrono::milliseconds newPosition, std::optional<std::chrono::milliseconds> newDuration = std::nullopt) const
    {
        // The values follow the order of the fields. At 5 s of 200 s with 30 s buffered, a new
        // position of 10 s gives 10 s, 30 s and 200 s.
        return {newPosition, buffered, newDuration.value_or(duration)};
    }

    friend bool operator==(const PlaybackProgress&, const PlaybackProgress&) = default;
};

// One selectable output: this computer ("local") or a renderer.
struct OutputDevice {
    PlayerType type = PlayerType::local;
    ConnectingState state = ConnectingState::disconnected;
    QString id;
    QString name;

    // Compares the state and the name too, so a renderer that merely starts connecting counts as a
    // different value.
    friend bool operator==(const OutputDevice&, const OutputDevice&) = default;
};

// One event on a player stream; only the field of its type carries a value.
struct PlayerEvent {
    PlayerEventType type = PlayerEventType::position;
    // For the two optional flags, testing the field only tells whether a value is present; the
    // flag itself needs a dereference.
    std::optional<bool> playing;
    std::optional<bool> trackCompleted;
    std::optional<QList<OutputDevice>> playableDevices;
    std::optional<std::chrono::milliseconds> duration;
    std::optional<QueueItem> audioInfo;          // empty: nothing is current
    std::optional<PlaybackProgress> position;
    std::optional<CurrentLyricLine> lyricLine;   // empty: no line
    std::optional<QList<QueueItem>> queue;

    static PlayerEvent ofPlaying(bool value)
    {
        PlayerEvent e;
        e.type = PlayerEventType::playing;
        e.playing = value;
        return e;
    }
    static PlayerEvent ofTrackCompleted(bool value)
    {
        PlayerEvent e;
        e.type = PlayerEventType::trackCompleted;
        e.trackCompleted = value;
        return e;
    }
    static PlayerEvent ofPlayableDevices(QList<OutputDevice> devices)
    {
        PlayerEvent e;
        e.type = PlayerEventType::playableDevices;
        e.playableDevices = std::move(devices);
        return e;
    }
    static PlayerEvent ofDuration(std::chrono::milliseconds value)
    {
        PlayerEvent e;
        e.type = PlayerEventType::duration;
        e.duration = value;
        return e;
    }
    // Takes an empty item as well: the event then says that nothing is current, which differs from
    // sending no event.
    static PlayerEvent ofAudioInfo(std::optional<QueueItem> item)
    {
        PlayerEvent e;
        e.type = PlayerEventType::audioInfo;
        e.audioInfo = std::move(item);
        return e;
    }
    static PlayerEvent ofPosition(PlaybackProgress progress)
    {
        PlayerEvent e;
        e.type = PlayerEventType::position;
        e.position = progress;
        return e;
    }
    static PlayerEvent ofLyricLine(std::optional<CurrentLyricLine> line)
    {
        PlayerEvent e;
        e.type = PlayerEventType::lyricLine;
        e.lyricLine = std::move(line);
        return e;
    }
    // An empty optional means there is no queue, while an empty list means a queue without songs.
    static PlayerEvent ofQueue(std::optional<QList<QueueItem>> items)
    {
        PlayerEvent e;
        e.type = PlayerEventType::queue;
        e.queue = std::move(items);
        return e;
    }
};

} // namespace velorin
