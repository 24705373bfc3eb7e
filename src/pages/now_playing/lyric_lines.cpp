/*
 * Turns a main lyric and its translation into one time-ordered list model and tracks which line is
 * current. Either text setter leads to a rebuild, which parses both texts, joins them by
 * timestamp, resets the model and then looks up the current line again. A new position skips all
 * that and only searches the sorted lines.
 */
#include "pages/now_playing/lyric_lines.h"

#include "lyrics/lrc_parser.h"
#include "model/app_localizations.h"

#include <QHash>

#include <algorithm>

namespace velorin {
namespace {

QString noLyrics()
{
    return appLocalizations().pick(QStringLiteral("No lyrics"), QStringLiteral("暂无歌词"));
}

} // namespace

void LyricLines::setMainText(const QString& text)
{
    // The built flag lets the very first call through even when the text is empty, so the model is
    // built once in any case.
    if (text == m_main && m_built)
        return;
    m_main = text;
    rebuild();
}

void LyricLines::setTranslationText(const QString& text)
{
    if (text == m_translation && m_built)
        return;
    m_translation = text;
    rebuild();
}

QString LyricLines::emptyText() const
{
    const QString joined = m_main + u'\n' + m_translation;
    return joined.trimmed().isEmpty() ? noLyrics() : joined;
}

void LyricLines::rebuild()
{
    const QString joined = m_main + u'\n' + m_translation;
    if (m_built && joined == m_builtFrom)
        return;
    m_built = true;
    m_builtFrom = joined;

    // Blank texts read as "No lyrics": untimed, so the reader shows its empty state.
    const QString main = m_main.isEmpty() ? noLyrics() : m_main;
    const QString translation = m_translation.isEmpty() ? noLyrics() : m_translation;
    QHash<qint64, QString> translations;
    // The hash holds one entry per time, with several texts at one time joined by line breaks. A
    // main line finds its translation only at exactly the same millisecond; otherwise that field
    // stays empty.
    for (const LrcTimedTexts& t : parseLrcByTime(translation, true).times)
        translations.insert(t.timeMs, t.texts.join(u'\n'));

    beginResetModel();
    m_lines.clear();
    for (const LrcTimedTexts& t : parseLrcByTime(main, true).times)
        m_lines.append({t.timeMs, t.texts.join(u'\n'), translations.value(t.timeMs)});
    // updateCurrent() searches by halves and relies on this order. The stable sort keeps lines of
    // equal time in their parsed order.
    std::stable_sort(m_lines.begin(), m_lines.end(), [](const Line& a, const Line& b) { return a.timeMs < b.timeMs; });
    endResetModel();
    // updateCurrent() never yields less than -1, so -2 always differs and the index is announced
    // even if its number is unchanged.
    m_current = -2;   // forces the signal below
    emit textsChanged();
    updateCurrent();
}

void LyricLines::setPosition(double positionMs)
{
    // Fractions of a millisecond are dropped, so moves within one millisecond signal nothing.
    const qint64 p = qint64(positionMs);
    if (p == m_position)
        return;
    m_position = p;
    emit positionChanged();
    updateCurrent();
}

void LyricLines::updateCurrent()
{
    // Finds the first line later than the position; the one before it is current. With lines at
    // 1000 and 2000, position 1999 gives 0, 2000 gives 1, and 500 gives -1.
    const auto after = std::upper_bound(m_lines.cbegin(), m_lines.cend(), m_position,
                                        [](qint64 p, const Line& l) { return p < l.timeMs; });
    const int index = int(after - m_lines.cbegin()) - 1;
    const int current = m_lines.isEmpty() ? -1 : index;   // -1 before the first line
    if (current == m_current)
        return;
    m_current = current;
    emit currentIndexChanged();
}

double LyricLines::lineTime(int index) const
{
    // An index outside the list, such as the -1 before the first line, gives 0.
    return index >= 0 && index < m_lines.size() ? double(m_lines[index].timeMs) : 0.0;
}

int LyricLines::rowCount(const QModelIndex& parent) const
{
    // The list is flat: rows have no children of their own.
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant LyricLines::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const Line& line = m_lines[index.row()];
    switch (role) {
    case TextRole: return line.text;
    case TranslationRole: return line.translation;
    case TimeRole: return double(line.timeMs);
    default: return {};
    }
}

QHash<int, QByteArray> LyricLines::roleNames() const
{
    // These are the names by which QML delegates read the roles.
    return {{TextRole, "text"}, {TranslationRole, "translation"}, {TimeRole, "time"}};
}

} // namespace velorin
