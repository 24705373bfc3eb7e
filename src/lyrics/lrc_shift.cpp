#include "lyrics/lrc_shift.h"

#include "lyrics/lrc_parser.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>

#include <algorithm>

namespace velorin {

QString shiftLrcTimestamps(const QString& text, qint64 offsetMs)
{
    if (offsetMs == 0)
        return text;
    static const QRegularExpression tag(QStringLiteral("\\[([0-9]+):([0-9]+)[:.]([0-9]+)\\]"));

    struct Occurrence {
        qsizetype start;
        qsizetype length;
        QString tag;
    };
    QList<Occurrence> occurrences;
    QHash<QString, qint64> valueOfTag;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const auto ms = lrcTagMs(m.capturedView(1), m.capturedView(2), m.capturedView(3));
        if (!ms)
            continue;   // too long to be a time: left as written
        occurrences.append({m.capturedStart(), m.capturedLength(), m.captured(0)});
        valueOfTag.insert(m.captured(0), *ms);
    }
    if (occurrences.isEmpty())
        return text;

    // Distinct tags by value; the floor keeps lines pushed before the start in their order.
    QList<std::pair<qint64, QString>> ordered;
    for (auto it = valueOfTag.cbegin(); it != valueOfTag.cend(); ++it)
        ordered.append({it.value(), it.key()});
    std::sort(ordered.begin(), ordered.end());
    QHash<QString, QString> newTag;
    qint64 floor = 0;
    for (const auto& [value, written] : ordered) {
        qint64 shifted = value - offsetMs;
        if (shifted < floor) {
            shifted = floor;
            ++floor;
        }
        newTag.insert(written, lrcTimeStamp(shifted));
    }

    // One pass over the original text: rewritten tags are never rewritten again.
    QString out;
    out.reserve(text.size() + occurrences.size() * 2);
    qsizetype at = 0;
    for (const Occurrence& o : occurrences) {
        out += QStringView(text).mid(at, o.start - at);
        out += newTag.value(o.tag);
        at = o.start + o.length;
    }
    out += QStringView(text).mid(at);
    return out;
}

} // namespace velorin
