/*
 * Answers list requests from replies made beforehand, and makes a page on the spot where none
 * fits. songs() and albums() describe an endpoint as keys and callbacks, rebuild() runs that
 * description through make() for the page-aligned offsets, and answer() picks the stored page by
 * its offset. Stored pages show the library as it was at the last rebuild(), while a page made on
 * request reads it as it is now, so a changed library needs rebuild() before the next answer.
 */
#include "prebuilt_list_pages.h"

#include "fakes/subsonic/xml_as_json.h"

#include <QThread>

#include <algorithm>
#include <thread>
#include <vector>

namespace velorin::bench {

using namespace test;

PrebuiltListPages::List PrebuiltListPages::songs()
{
    List list;
    list.endpoint = QStringLiteral("search3");
    list.offsetKey = QStringLiteral("songOffset");
    list.countKey = QStringLiteral("songCount");
    list.defaultCount = 20;
    list.items = [](const GeneratedLibrary& library) { return library.songs; };
    list.payload = &generated::songPage;
    // Absent counts are read as 20, so a request must send artistCount=0 and albumCount=0 itself
    // to get a stored page.
    list.plain = [](const RecordedRequest& request) {
        return request.query(QStringLiteral("query")).isEmpty()
            && generated::intQuery(request, QStringLiteral("artistCount"), 20) == 0
            && generated::intQuery(request, QStringLiteral("albumCount"), 20) == 0;
    };
    return list;
}

PrebuiltListPages::List PrebuiltListPages::albums()
{
    List list;
    list.endpoint = QStringLiteral("getAlbumList2");
    list.offsetKey = QStringLiteral("offset");
    list.countKey = QStringLiteral("size");
    list.items = [](const GeneratedLibrary& library) { return library.albums(); };
    list.payload = &generated::albumPage;
    // The generated albums have one order, whatever the type asked for.
    list.plain = [](const RecordedRequest&) { return true; };
    return list;
}

PrebuiltListPages::PrebuiltListPages(FakeSubsonicServer& server, std::shared_ptr<const GeneratedLibrary> library, List list,
                                     int pageSize)
    : m_server(server)
    , m_library(std::move(library))
    , m_list(std::move(list))
    , m_pageSize(pageSize)
{
    rebuild();
}

PrebuiltListPages::Page PrebuiltListPages::make(int offset, int count, bool checked) const
{
    Page page;
    page.xml = m_server.okEnvelope(m_list.payload(*m_library, offset, count), checked);
    // The JSON form stays empty otherwise, and answer() tests the same setting, so it has to be
    // set on the server before the pages are made.
    if (m_server.announcesOpenSubsonic()) {
        page.json = page.xml;
        page.json.body = subsonicXmlAsJson(page.xml.body);
        page.json.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    }
    return page;
}

void PrebuiltListPages::rebuild()
{
    // The items and one empty page after them, as a client reads to the end.
    const int count = m_list.items(*m_library) / m_pageSize + 1;
    // With 500 a page, 1000 items give three pages, the last one empty; 1200 also give three, the
    // last one holding 200.
    m_pages = QList<Page>(count);
    // The first page is checked against the schema; the others are made by the same code.
    m_pages[0] = make(0, m_pageSize, true);
    const int threads = std::clamp(QThread::idealThreadCount(), 1, 8);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // Workers stride through the pages: with 8 threads, the first makes 1, 9, 17 and so on.
        // The list already has its full size and no two workers write the same index, so no lock
        // is taken.
        workers.emplace_back([this, t, threads, count] {
            for (int p = 1 + t; p < count; p += threads)
                m_pages[p] = make(p * m_pageSize, m_pageSize, false);
        });
    }
    for (std::thread& worker : workers)
        worker.join();
}

FakeReply PrebuiltListPages::answer(const RecordedRequest& request) const
{
    const int count = generated::intQuery(request, m_list.countKey, m_list.defaultCount);
    const int offset = generated::intQuery(request, m_list.offsetKey, 0);
    const bool json = request.query(QStringLiteral("f")) == QLatin1String("json") && m_server.announcesOpenSubsonic();
    // With pages of 500, offset 1000 is stored page 2, while offset 750, a count of 20 or an
    // offset past the last page goes to make() below.
    if (m_list.plain(request) && count == m_pageSize && offset >= 0 && offset % m_pageSize == 0
        && offset / m_pageSize < m_pages.size()) {
        const Page& page = m_pages[offset / m_pageSize];
        return json ? page.json : page.xml;
    }
    const Page page = make(offset, std::max(0, count), true);
    return json ? page.json : page.xml;
}

} // namespace velorin::bench
