#pragma once

#include "server_sync/generated_library.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <optional>

namespace velorin::bench {

// The song pages of search3 over a generated library, made once for each state of the library
// and then sent as they stand, so a client that reads them waits for the transfer alone. Pages
// of the size clients ask for are made ahead (with their JSON form too when the server
// announces OpenSubsonic); any other page is made when asked for.
class PrebuiltSongPages {
public:
    PrebuiltSongPages(test::FakeSubsonicServer& server, std::shared_ptr<const test::GeneratedLibrary> library, int pageSize);

    // Makes every page again; after each change of the library.
    void rebuild();
    // The answer to a search3 request.
    test::FakeReply answer(const test::RecordedRequest& request) const;

private:
    struct Page {
        test::FakeReply xml;
        test::FakeReply json;
    };
    Page make(int offset, int count, bool checked) const;

    test::FakeSubsonicServer& m_server;
    std::shared_ptr<const test::GeneratedLibrary> m_library;
    int m_pageSize;
    QList<Page> m_pages;
};

} // namespace velorin::bench
