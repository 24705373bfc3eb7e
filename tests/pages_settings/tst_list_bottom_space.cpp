// Every scrolling page leaves the same room below its last item for the player bar: 76 on a
// window without a bottom inset, plus the theme's stored player-bar offset, followed when the
// settings change.
#include "base/app_events.h"
#include "base/event_bus.h"
#include "settings/global_settings.h"
#include "settings_page_fixture.h"
#include "support/run_task.h"

#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace velorin;
using namespace velorin::test;

namespace {

// Loads one page or list footer at a time and measures the room left under its last item. Each
// data row pairs a QML snippet with a function that works out that room from the items as laid
// out, and a single test function runs the same three offsets on every row. A measure gives -1
// when an item it needs is missing, which matches none of the expected values, so the retrying
// compare goes on until the item exists or time runs out.
QQuickItem* named(QmlTestView& view, const QString& name)
{
    return view.find(name, true);
}

// The room below the last item of each page, as laid out.
using Measure = std::function<double(QmlTestView&)>;

// A property the item does not have reads as 0 and a missing item as -1; neither can pass for an
// expected room.
double propertyOf(QmlTestView& view, const QString& name, const char* property)
{
    QQuickItem* item = named(view, name);
    return item ? item->property(property).toDouble() : -1;
}

} // namespace

// Lets the function type be a column of the data table. The macro specializes a Qt template, so it
// stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Measure)

class TestListBottomSpace : public QObject {
    Q_OBJECT

private slots:
    // Set before every row because the rule lasts only for the test function that is running.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qml"))); }

    void everyListLeavesTheRoomOfTheHelper_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<Measure>("below");
        // Content height less the column's top and height is what lies under its lower edge.
        QTest::newRow("a settings page") << "AboutPage { anchors.fill: parent }" << Measure([](QmlTestView& v) {
            QQuickItem* list = named(v, QStringLiteral("settingsList"));
            QQuickItem* column = named(v, QStringLiteral("settingsListColumn"));
            return list && column ? list->property("contentHeight").toDouble() - column->y() - column->height() : -1;
        });
        QTest::newRow("the text viewer") << "TextViewerPage { anchors.fill: parent; text: \"one\\ntwo\" }" << Measure([](QmlTestView& v) {
            QQuickItem* scroller = named(v, QStringLiteral("textViewerScroller"));
            QQuickItem* text = named(v, QStringLiteral("textViewerText"));
            return scroller && text ? scroller->property("contentHeight").toDouble() - text->y() - text->height() : -1;
        });
        QTest::newRow("the storage page") << "StorageSettingsPage { anchors.fill: parent }"
                                          << Measure([](QmlTestView& v) { return propertyOf(v, QStringLiteral("storagePage"), "bottomSpace"); });
        // Two strips of 16 and the row around the text are taken off. With 100 expected, the
        // footer must be 132 taller than that row.
        QTest::newRow("a list's footer") << "LoadMoreIndicator { }" << Measure([](QmlTestView& v) {
            QQuickItem* footer = named(v, QStringLiteral("loadMoreIndicator"));
            QQuickItem* text = named(v, QStringLiteral("loadMoreText"));
            return footer && text ? footer->height() - 16 - text->parentItem()->height() - 16 : -1;
        });
        // The folder does not exist, so the page is measured without log files. 32 of the content
        // height counts as space around the text, not as room for the player bar.
        QTest::newRow("the log viewer") << "LogViewerPage { anchors.fill: parent; controller: LogViewerController { folder: \"/nonexistent\" } }"
                                        << Measure([](QmlTestView& v) {
                                               QQuickItem* scroll = named(v, QStringLiteral("logScroll"));
                                               QQuickItem* text = named(v, QStringLiteral("logText"));
                                               return scroll && text ? scroll->property("contentHeight").toDouble() - text->height() - 32 : -1;
                                           });
        // Here the room is part of the column itself, so the column's height is used and not a
        // scroller's content height.
        QTest::newRow("the background page") << "CustomBackgroundPage { anchors.fill: parent }" << Measure([](QmlTestView& v) {
            QQuickItem* column = named(v, QStringLiteral("backgroundColumn"));
            QQuickItem* controls = named(v, QStringLiteral("backgroundControls"));
            return column && controls ? column->height() - controls->y() - controls->height() : -1;
        });
    }
    void everyListLeavesTheRoomOfTheHelper()
    {
        QFETCH(QString, qml);
        QFETCH(Measure, below);
        SettingsPageFixture page;
        // Set before the page loads, so the first layout must already give 76 + 24 = 100.
        GlobalSettings::instance().theme.musicControllerOffset = 24;
        QVERIFY(page.view.load(QmlTestView::withAppLayers(qml)));
        page.view.waitForFrame();
        QTRY_COMPARE(below(page.view), 100.0);
        // a changed offset is followed once the settings say so
        GlobalSettings::instance().theme.musicControllerOffset = -6;
        // The assignment only changes a field; the event tells the page to look again. A negative
        // offset takes room away: 76 - 6 = 70.
        appEventBus().fire(SettingsChangedEvent{});
        QTRY_COMPARE(below(page.view), 70.0);
        GlobalSettings::instance().theme.musicControllerOffset = 0;
        appEventBus().fire(SettingsChangedEvent{});
        QTRY_COMPARE(below(page.view), 76.0);
    }
};

QTEST_MAIN(TestListBottomSpace)
#include "tst_list_bottom_space.moc"
