#pragma once

#include "server_sync/generated_library.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace velorin::bench {

// The pages of one list endpoint over a generated library (search3's songs, getAlbumList2's
// albums), made once for each state of the library and then sent as they stand, so a client
// that reads them waits for the transfer alone. Pages of the size clients ask for are made
// ahead (with their JSON form too when the server announces OpenSubsonic); any other page is
// made when asked for.
class PrebuiltListPages {
public:
    struct List {
        QString endpoint;
        QString offsetKey;
        QString countKey;
        int defaultCount = 10;
        std::function<int(const test::GeneratedLibrary&)> items;
        std::function<QByteArray(const test::GeneratedLibrary&, int offset, int count)> payload;
        // Whether a request asks for the list itself (search3: no query, no artists or albums).
        std::function<bool(const test::RecordedRequest&)> plain;
    };
    static List songs();
    static List albums();

    PrebuiltListPages(test::FakeSubsonicServer& server, std::shared_ptr<const test::GeneratedLibrary> library, List list,
                      int pageSize);

    // Makes every page again; after each change of the library.
    void rebuild();
    // The answer to a request of the endpoint.
    test::FakeReply answer(const test::RecordedRequest& request) const;

private:
    struct Page {
        test::FakeReply xml;
        test::FakeReply json;
    };
    Page make(int offset, int count, bool checked) const;

    test::FakeSubsonicServer& m_server;
    std::shared_ptr<const test::GeneratedLibrary> m_library;
    List m_list;
    int m_pageSize;
    QList<Page> m_pages;
};

} // namespace velorin::bench
