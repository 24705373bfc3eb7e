// The custom background page in the program's own window keeps its picture folder tidy: leaving
// the page deletes every imported picture but the one the page shows and the one the window uses,
// whether or not the user saved.
#include "app/router/app_router.h"
#include "app/startup/app_globals.h"
#include "app/startup/cache_folders.h"
#include "settings/global_settings.h"
#include "settings_page_fixture.h"
#include "support/current_server_fixture.h"
#include "support/file_dialog_answer.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"

#include <QDir>
#include <QImage>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

class TestCustomBackgroundTidy : public QObject {
    Q_OBJECT

    QmlTestView* m_view = nullptr;

    QStringList pictures() const { return QDir(appGlobals().backgroundFolder).entryList(QDir::Files, QDir::Name); }
    bool openPage()
    {
        AppRouter::instance().push(QStringLiteral("/settings/theme/custom_background"));
        return waitUntil([&] { return m_view->find(QStringLiteral("importButton"), true) != nullptr; }, 20000);
    }
    // Imports `picture` through the page's button and the file dialog; the page's new choice.
    QString import(const QString& picture)
    {
        QQuickItem* page = m_view->get(QStringLiteral("customBackgroundPage"));
        const QString before = page->property("controller").value<QObject*>()->property("previewSource").toString();
        FileDialogAnswer pick([&](QFileDialog&) { return picture; });
        m_view->waitForFrame();
        m_view->click(m_view->find(QStringLiteral("importButton"), true));
        const auto shown = [&] { return page->property("controller").value<QObject*>()->property("previewSource").toString(); };
        if (!waitUntil([&] { return pick.answered() && shown() != before; }, 20000))
            return {};
        return QUrl(shown()).toLocalFile();
    }
    bool leavePage()
    {
        AppRouter::instance().pop();
        return waitUntil([&] { return !m_view->find(QStringLiteral("customBackgroundPage"), true); }, 20000);
    }

private slots:
    void leavingThePageKeepsOnlyTheShownAndTheStoredPictures()
    {
        SettingsPageFixture fixture;
        // a library to show, so the window opens on its pages
        CurrentServerFixture server(makeStubSubsonic);
        // the folders as the program makes them at start
        runTask(createCacheFolders());
        const QDir bg(appGlobals().backgroundFolder);
        QVERIFY(bg.isAbsolute() && bg.exists());
        const QString stored = bg.filePath(QStringLiteral("100.jpg"));
        QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(stored, "JPG"));
        // one imported by an earlier visit and never saved
        QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(bg.filePath(QStringLiteral("200.jpg")), "JPG"));
        GlobalSettings::instance().theme.customBackground = stored;
        const QString source = QDir(fixture.folder.root()).filePath(QStringLiteral("holiday.png"));
        QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(source, "PNG"));

        m_view = &fixture.view;
        QVERIFY(m_view->load(QmlTestView::withAppLayers(QStringLiteral("MainWindowShell { anchors.fill: parent }"))));

        // two imports without Save: the later one is what the page shows as the user leaves
        QVERIFY(openPage());
        const QString first = import(source);
        QVERIFY(first.startsWith(bg.path()));
        QString second;
        // the copies are named by the millisecond: the second one needs a later one
        QVERIFY(waitUntil([&] { return !(second = import(source)).isEmpty() && second != first; }, 20000));
        QVERIFY(leavePage());
        QStringList kept{QFileInfo(stored).fileName(), QFileInfo(second).fileName()};
        kept.sort();
        QVERIFY2(waitUntil([&] { return pictures() == kept; }, 20000),
                 qPrintable(pictures().join(u' ')));

        // back again: the page opens on the stored one, saved as it is; the unsaved import goes
        QVERIFY(openPage());
        m_view->waitForFrame();
        m_view->click(m_view->find(QStringLiteral("saveBackgroundButton"), true));
        QVERIFY(leavePage());
        QVERIFY2(waitUntil([&] { return pictures() == QStringList{QFileInfo(stored).fileName()}; }, 20000),
                 qPrintable(pictures().join(u' ')));
        QCOMPARE(GlobalSettings::instance().theme.customBackground, std::optional<QString>(stored));
    }
};

QTEST_MAIN(TestCustomBackgroundTidy)
#include "tst_custom_background_tidy.moc"
