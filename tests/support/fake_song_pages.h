#pragma once

#include "pages/lists/song_page_request.h"

#include <QObject>

#include <functional>
#include <memory>

namespace velorin::test {

// One held answer waits for this.
class HeldAnswer : public QObject {
    Q_OBJECT
signals:
    void released();
};

// A song list of `songCount` songs ("Song 0" …) that answers page requests by slicing, records
// every request, and can hold its answers until the test releases them (to make loads overlap).
class FakeSongPages : public QObject {
    Q_OBJECT
public:
    explicit FakeSongPages(int songCount = 0, QObject* parent = nullptr);

    int songCount;
    bool holdAnswers = false;
    bool failNext = false;   // the next answer is a thrown error
    int folderCount = 0;     // folder rows before the songs
    QList<SongPageRequest> requests;
    // Replaces the slicing answer when set.
    std::function<std::optional<SongPage>(const SongPageRequest&)> answerFor;

    SongPageFetcher fetcher();
    QCoro::Task<std::optional<SongPage>> answerRequest(SongPageRequest request);
    int pendingCount() const { return int(m_gates.size()); }
    // Releases the held answer of request i (in request order among those still held).
    void release(int i);
    void releaseAll();

    static SongRow song(int i);
    std::optional<SongPage> slice(const SongPageRequest& request) const;

private:
    QList<HeldAnswer*> m_gates;
};

QStringList titlesOf(const QList<SongRow>& songs);

} // namespace velorin::test
