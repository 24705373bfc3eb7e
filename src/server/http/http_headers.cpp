/*
 * Looks up and edits headers in an ordered list by linear scan, ignoring the case of names, so one
 * name may occur several times.
 */
#include "server/http/http_headers.h"

namespace velorin {

QByteArray headerValue(const HeaderList& headers, const QByteArray& name)
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

bool hasHeader(const HeaderList& headers, const QByteArray& name)
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void setHeader(HeaderList& headers, const QByteArray& name, const QByteArray& value)
{
    // The first match keeps its place and takes the new value; later duplicates go. Setting A=9 on
    // A=1, B=2, a=3 leaves A=9, B=2.
    for (qsizetype i = 0; i < headers.size(); ++i) {
        if (headers[i].first.compare(name, Qt::CaseInsensitive) == 0) {
            headers[i].second = value;
            // Runs from the end so that removeAt does not shift entries still to be checked.
            for (qsizetype j = headers.size() - 1; j > i; --j)
                if (headers[j].first.compare(name, Qt::CaseInsensitive) == 0)
                    headers.removeAt(j);
            return;
        }
    }
    headers.append({name, value});
}

void removeHeader(HeaderList& headers, const QByteArray& name)
{
    headers.removeIf([&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

} // namespace velorin
