#pragma once

#include "server/search/keyword_search.h"
#include "support/answer_gate.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <utility>

namespace velorin::test {

// A search call that holds each search until the test answers its keyword. The answer is one
// song titled as the keyword, with the albums and artists listed here; nothing for the keywords
// in `empty`; a thrown "search failed" for those in `failing`.
class HeldSearches {
public:
    KeywordSearch::SearchCall call();
    // Answers every held search of `keyword`, then lets queued calls run.
    void answer(const QString& keyword);

    // Every keyword searched, in order.
    QStringList asked;
    QStringList empty;
    QStringList failing;
    // Albums of server S1 found with every song: id and year.
    QList<std::pair<QString, qint64>> albums;
    // Artists of server S1 found with every song, by name.
    QStringList artists;

private:
    // The searches of a keyword wait at its gate; an answer opens it for those waiting then.
    QHash<QString, std::shared_ptr<AnswerGate>> m_gates;
};

} // namespace velorin::test
