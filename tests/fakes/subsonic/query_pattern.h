#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace velorin::test {

// Checks the order of a request's query keys against a pattern. Pattern words: "key" once,
// "key?" at most once, "key*" any number of times, "@auth" the whole authentication block, which
// must be one of `authForms` (each the exact key order one form of authentication sends);
// with no forms the query has no authentication block.
// Answers the problem, or absent when the keys fit.
std::optional<QString> queryOrderProblem(const QList<QPair<QString, QString>>& query, const QStringList& pattern,
                                         const QList<QStringList>& authForms);

} // namespace velorin::test
