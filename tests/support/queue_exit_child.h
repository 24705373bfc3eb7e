#pragma once

#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "settings/preference_store.h"

#include "support/fake_player_backend.h"
#include "support/profile_writer.h"

#include <QString>
#include <QStringList>

namespace velorin::test {

// The exit tests run their own binary again as the program: "<binary> --child <root>".
inline const QString kExitChildArgument = QStringLiteral("--child");

// The preference store the child keeps under `root`.
QString exitChildPreferencesPath(const QString& root);

// The program as far as the queue goes, in the child: the store and database under `root`,
// five songs played from song 2 on a fake back-end that has reached 95 s of 200 s without
// telling anyone, so only a save on the way out records that position. The store and the
// database close when it goes.
class PlayingQueueChild {
public:
    explicit PlayingQueueChild(const QString& root);
    ~PlayingQueueChild();
    PlayingQueueChild(const PlayingQueueChild&) = delete;
    PlayingQueueChild& operator=(const PlayingQueueChild&) = delete;

private:
    [[maybe_unused]] bool m_profileOpen; // first: the profile opens before the queue plays

public:
    PlayingQueue queue;
    QueueSettings& settings;
    PlayerService& service;
    PlayQueueController& controller;
    FakeBackend* backend;
};

// What a fresh start restores from the queue the child left under `root` (the store is
// opened and closed again, the database likewise).
struct RestoredQueue {
    bool restored = false;
    QStringList order;   // item ids in play order
    QString current;
    qint64 positionMs = 0;
};
RestoredQueue restoreQueueLeftBy(const QString& root);
// The same from the store at `preferencesPath` and the database of the per-user folders.
RestoredQueue restoreSavedQueue(const QString& preferencesPath = PreferenceStore::defaultFilePath());

} // namespace velorin::test
