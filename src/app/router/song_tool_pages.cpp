/*
 * Ties the names of the song, lyrics, text viewer and library tool pages to the URLs of their QML
 * files. Names and paths must agree with the rows of the route table, which lists the same pages.
 */
#include "app/router/song_tool_pages.h"

#include "app/qml/qml_engine_setup.h"
#include "app/router/app_router.h"

namespace velorin {

void registerSongToolPages()
{
    auto page = [](const char* name, const char* file) {
        RoutePages::registerPage(QString::fromLatin1(name), qmlModuleUrl(QString::fromLatin1(file)));
    };
    page("SongInfoPage", "pages/song_info/SongInfoPage.qml");
    page("LyricsInfoPage", "pages/lyrics_page/LyricsInfoPage.qml");
    page("TextViewerPage", "pages/text_viewer/TextViewerPage.qml");
    page("DuplicateDetectionPage", "pages/library_tools/DuplicateDetectionPage.qml");
    page("DuplicateDetailPage", "pages/library_tools/DuplicateDetailPage.qml");
    page("UnorganizedSongsPage", "pages/library_tools/UnorganizedSongsPage.qml");
}

} // namespace velorin
