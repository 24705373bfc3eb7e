// A choice made with the keys on a settings page that lists its options, on the desktop and in
// the TV layout: the chosen row keeps the focus and shows it, and Up and Down go on from it.
#include "app/flags/app_flags.h"
#include "settings_page_fixture.h"
#include "support/run_task.h"

#include <QPointer>
#include <QQuickItem>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

// One data-driven test runs each listed row twice, on the desktop and in the TV layout. It focuses
// the row, presses Return, checks that the choice was taken without the row losing focus or being
// rebuilt, then walks Down and Up and compares the focused object names with the neighbours given
// in the data.
class TestSettingsChoices : public QObject {
    Q_OBJECT

private slots:
    void aChoiceKeepsTheFocusOnItsRow_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("openers");  // tiles clicked first, to show the rows
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("above");
        QTest::addColumn<QString>("below");
        QTest::addColumn<bool>("tv");
        struct Row {
            const char* name;
            const char* page;
            QStringList openers;
            const char* row;
            const char* above;
            const char* below;
        };
        // An empty last field marks a row with nothing below it. Neighbours may belong to another
        // group: below the last download list comes the first download quality tile.
        const Row rows[] = {
            {"wi-fi quality", "AudioQualitySettingsPage", {}, "qualityTile_2", "qualityTile_1", "qualityTile_3"},
            // no server counts as Subsonic: MP3 and AAC
            // (the last row: Down stays on it)
            {"transcode format", "AudioQualitySettingsPage", {}, "formatTile_AAC", "formatTile_MP3", ""},
            {"list downloaded", "AutoDownloadSettingsPage", {}, "downloadOption_frequently_song",
             "downloadOption_starred_music", "downloadQualityTile_0"},
            {"download quality", "AutoDownloadSettingsPage", {}, "downloadQualityTile_1", "downloadQualityTile_0",
             "downloadQualityTile_2"},
            {"feedback type", "FeedbackPage", {}, "feedbackType_1", "feedbackType_0", "feedbackType_2"},
            {"quote category", "CustomContentSettingsPage", {"hitokotoTile", "apiConfigTile"}, "category_b", "category_a",
             "category_c"},
        };
        // Six rows in two layouts give twelve runs, named like "tv, feedback type".
        for (const bool tv : {false, true})
            for (const Row& r : rows)
                QTest::addRow("%s, %s", tv ? "tv" : "desktop", r.name)
                    << QString::fromLatin1(r.page) << r.openers << QString::fromLatin1(r.row) << QString::fromLatin1(r.above)
                    << QString::fromLatin1(r.below) << tv;
    }
    void aChoiceKeepsTheFocusOnItsRow()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, openers);
        QFETCH(QString, row);
        QFETCH(QString, above);
        QFETCH(QString, below);
        QFETCH(bool, tv);
        // Set before the fixture exists, so that the page is built in the layout under test.
        AppFlags::instance().setTvMode(tv);
        // The lambda needs the fixture, which is created further down; focused() must not be
        // called before this pointer is set.
        SettingsPageFixture* at = nullptr;
        auto focused = [&at] {
            const QQuickItem* item = at->view.window()->activeFocusItem();
            return item ? item->objectName() : QString();
        };
        // A failing QVERIFY returns early, and the guard still resets the flag for the next run.
        // Being declared before the fixture, it fires after the fixture is destroyed.
        auto restore = qScopeGuard([] { AppFlags::instance().setTvMode(false); });
        SettingsPageFixture f("en", {1000, 1400});
        at = &f;
        QVERIFY(f.open(page));
        for (const QString& opener : openers)
            f.click(opener);
        // QPointer turns null if the page deletes the item, so a rebuilt row is reported instead
        // of a dangling pointer being read.
        QPointer<QQuickItem> chosen = f.view.get(row);
        QVERIFY(chosen);
        // Tick rows report "checked" and switch rows "value". A ticked row would read true before
        // and after Return, so the data must name rows that start unticked.
        const QVariant before = chosen->property("checked").toBool() ? QVariant(true) : chosen->property("value");
        chosen->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(waitUntil([&] { return chosen->hasActiveFocus(); }));
        QTest::keyClick(f.view.window(), Qt::Key_Return);
        f.view.waitForFrame();
        // the choice was taken: the row shows its tick, or its switch flipped
        QVERIFY2(chosen, "the chosen row was built again");
        const QVariant after = chosen->property("checked").toBool() ? QVariant(true) : chosen->property("value");
        QVERIFY2(after != before, qPrintable(row + QStringLiteral(" took no choice")));
        QVERIFY2(f.view.window()->activeFocusItem() == chosen.data(), qPrintable(QStringLiteral("the focus is on ") + focused()));
        QVERIFY(chosen->property("focusMark").toBool());

        QTest::keyClick(f.view.window(), Qt::Key_Down);
        // On a last row Down leaves the focus where it is, so the step back is skipped and the
        // final Up starts from the same row either way: qualityTile_2 goes to 3, 2, then 1, while
        // formatTile_AAC stays and then goes to MP3.
        QCOMPARE(focused(), below.isEmpty() ? row : below);
        if (!below.isEmpty()) {
            QTest::keyClick(f.view.window(), Qt::Key_Up);
            QCOMPARE(focused(), row);
        }
        QTest::keyClick(f.view.window(), Qt::Key_Up);
        QCOMPARE(focused(), above);
    }
};

QTEST_MAIN(TestSettingsChoices)
#include "tst_settings_choices.moc"
