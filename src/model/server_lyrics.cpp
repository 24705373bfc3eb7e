/*
 * Converts the lyric forms of several servers to LRC text, one line per lyric entry, with stamps
 * made by lrcTimeTag. The two event-list converters differ only in their offset key and share
 * timedEventsToLrc, which throws on bad input. The structured converter catches ReadError and
 * hands its input back instead.
 */
#include "model/server_lyrics.h"

#include "model/json_fields.h"
#include "model/read_error.h"
#include "model/text_helpers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>

namespace velorin {

// Splits the offset into minutes, seconds and milliseconds and zero-pads each: 75250 gives 1, 15
// and 250, so "01:15.250".
QString lrcTimeTag(qint64 milliseconds)
{
    // Without the clamp, a negative offset would put minus signs inside the stamp, as division and
    // remainder keep the sign.
    const qint64 ms = std::max<qint64>(0, milliseconds);
    return QStringLiteral("%1:%2.%3")
        .arg(ms / 60000, 2, 10, QLatin1Char('0'))
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

namespace {

// Ticks of 100 ns to whole milliseconds, rounded toward zero.
qint64 ticksToMs(const QJsonValue& value, QLatin1String key)
{
    if (!value.isDouble())
        throw ReadError(QStringLiteral("lyric offset \"%1\" is not a number").arg(key));
    // An offset held as a 64-bit integer is divided as one, which avoids the rounding a double
    // brings above 2^53. Either way 12345678 ticks give 1234 ms.
    if (value.toVariant().typeId() == QMetaType::LongLong)
        return value.toVariant().toLongLong() / 10000;
    return json::truncateToInteger(value.toDouble() / 10000.0, key);
}

QString timedEventsToLrc(const QJsonArray& events, QLatin1String offsetKey)
{
    QStringList lines;
    const QLatin1String textKey("Text");
    for (const QJsonValue& entry : events) {
        if (!entry.isObject())
            throw ReadError(QStringLiteral("lyric entry is not an object"));
        const QJsonObject object = entry.toObject();
        const QJsonValue offset = object.value(offsetKey);
        // Only a null or missing offset makes an untimed line, and there the text is optional too.
        // An offset of another wrong type goes on to ticksToMs and throws.
        if (offset.isNull() || offset.isUndefined()) {
            lines << json::optText(object, textKey).value_or(QString());
            continue;
        }
        const qint64 ms = ticksToMs(offset, offsetKey);
        lines << u'[' + lrcTimeTag(ms) + QStringLiteral("] ") + json::text(object, textKey);
    }
    return lines.join(u'\n');
}

} // namespace

QString trackEventsToLrc(const QJsonArray& events)
{
    return timedEventsToLrc(events, QLatin1String("StartPositionTicks"));
}

QString jellyfinLyricsToLrc(const QJsonArray& lines)
{
    return timedEventsToLrc(lines, QLatin1String("Start"));
}

// Once the text is known not to be blank, anything of an unexpected shape returns it whole, so
// plain lyrics that are not JSON pass through.
std::optional<QString> structuredLyricsToLrc(const std::optional<QString>& text)
{
    if (isEmptyText(text))
        return std::nullopt;
    try {
        const QJsonValue document = json::parseDocument(text->toUtf8());
        if (!document.isArray())
            return text;
        const QJsonArray sets = document.toArray();
        if (sets.isEmpty())
            return std::nullopt;
        if (!sets.first().isObject())
            return text;
        const QJsonValue lineList = sets.first().toObject().value(QLatin1String("line"));
        if (!lineList.isArray())
            return text;
        QString out;
        for (const QJsonValue& entry : lineList.toArray()) {
            // One bad line gives up the whole conversion: the lines gathered in `out` are dropped
            // and the input is returned, never a mixture.
            if (!entry.isObject())
                return text;
            const QJsonObject line = entry.toObject();
            const auto start = json::optInt(line, QLatin1String("start"));
            const QString value = json::text(line, QLatin1String("value"));
            // `start` is already in milliseconds, so 1500 gives "[00:01.500] ". A line without it
            // is written with no stamp.
            if (start)
                out += u'[' + lrcTimeTag(*start) + QStringLiteral("] ");
            out += value + u'\n';
        }
        // A first set with an empty line list gives a present but empty text, not an absent one.
        return out;
    } catch (const ReadError&) {
        return text;
    }
}

} // namespace velorin
