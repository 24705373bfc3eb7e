/*
 * Checks the key order of a query in two stages. The authentication block is first folded into the
 * single word "@auth", so that the walk can treat it like any other key. The pattern words then
 * take keys from left to right, each as many as it can, with no going back.
 */
#include "fakes/subsonic/query_pattern.h"

namespace velorin::test {

namespace {

// The keys with the authentication block replaced by "@auth"; absent when the block is broken.
std::optional<QStringList> withAuthBlock(const QStringList& keys, const QList<QStringList>& authForms, QString& problem)
{
    if (authForms.isEmpty())
        return keys;
    for (qsizetype start = 0; start < keys.size(); ++start) {
        // At one start the first form that fits wins, so a form that is the beginning of another
        // must come after it in the list, or the rest of the longer one stays behind as stray
        // keys.
        for (const QStringList& form : authForms) {
            if (keys.mid(start, form.size()) == form) {
                QStringList folded = keys.mid(0, start);
                folded.append(QStringLiteral("@auth"));
                folded.append(keys.mid(start + form.size()));
                return folded;
            }
        }
    }
    problem = QStringLiteral("no complete authentication block in ") + keys.join(u',');
    return std::nullopt;
}

} // namespace

std::optional<QString> queryOrderProblem(const QList<QPair<QString, QString>>& query, const QStringList& pattern,
                                         const QList<QStringList>& authForms)
{
    QStringList keys;
    for (const auto& item : query)
        keys.append(item.first);
    QString problem;
    const auto folded = withAuthBlock(keys, authForms, problem);
    if (!folded)
        return problem;

    qsizetype at = 0;
    for (QString word : pattern) {
        const bool optional = word.endsWith(u'?');
        const bool repeated = word.endsWith(u'*');
        if (optional || repeated)
            word.chop(1);
        if (at < folded->size() && folded->at(at) == word) {
            ++at;
            while (repeated && at < folded->size() && folded->at(at) == word)
                ++at;
        } else if (!optional && !repeated) {
            return QStringLiteral("expected %1 at position %2 of %3").arg(word).arg(at).arg(folded->join(u','));
        }
    }
    // With the pattern "@auth", "id", "size?" and the folded keys "@auth", "id", "foo", the walk
    // skips "size?" and stops at 2, so "foo" is reported here.
    if (at != folded->size())
        return QStringLiteral("unexpected %1 in %2").arg(folded->at(at), folded->join(u','));
    return std::nullopt;
}

} // namespace velorin::test
