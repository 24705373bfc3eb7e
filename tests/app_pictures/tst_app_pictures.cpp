// The program's own pictures as the program hands them out: the icon the window and the tray
// show at every size a desktop asks for, and one mark per kind of server.
#include "app/pictures/app_pictures.h"
#include "app/startup/program_start.h"
#include "app/tray/tray_controller.h"
#include "model/enum_meta.h"
#include "player/player_service.h"

#include <QApplication>
#include <QImageReader>
#include <QSet>
#include <QtTest>

using namespace velorin;

namespace {

// Drawn: see-through outside the tile's rounded corner, the tile opaque left of the mark (and
// blue, for the program's own icon).
QString drawnFault(const QImage& picture, bool blue)
{
    if (picture.isNull())
        return QStringLiteral("no picture");
    if (picture.pixelColor(0, 0).alpha() != 0)
        return QStringLiteral("opaque corner");
    const QColor tile = picture.pixelColor(picture.width() / 5, picture.height() / 2);
    if (tile.alpha() != 255 || (blue && tile.blue() <= tile.red() + 60))
        return QStringLiteral("no tile beside the mark: ") + tile.name(QColor::HexArgb);
    return {};
}

} // namespace

class TestAppPictures : public QObject {
    Q_OBJECT

private slots:
    void windowAndTrayShowTheProgramsIcon_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::addRow("%d", size) << size;
    }
    void windowAndTrayShowTheProgramsIcon()
    {
        QFETCH(int, size);
        nameApplication();
        const QIcon window = QApplication::windowIcon();
        QVERIFY(window.availableSizes().contains(QSize(size, size)));
        const QString fault = drawnFault(window.pixmap(size).toImage(), true);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        PlayerService player;
        TrayController tray(player, {[] { return nullptr; }, [] {}});
        tray.setTrayIcon();
        QVERIFY(tray.trayIcon());
        const QIcon shown = tray.trayIcon()->icon();
        QVERIFY(shown.availableSizes().contains(QSize(size, size)));
        QCOMPARE(shown.pixmap(size).toImage(), window.pixmap(size).toImage());
    }

    // Each kind its own picture; no picture for what is no kind.
    void eachServerKindHasItsMark()
    {
        QSet<QByteArray> seen;
        for (int kind = 0; kind < enumCount<MusicServerType>(); ++kind) {
            const QUrl logo = AppPictures::serverKindLogo(kind);
            QCOMPARE(logo.scheme(), QStringLiteral("qrc"));
            QImageReader reader(QLatin1Char(':') + logo.path());
            reader.setScaledSize({64, 64});
            const QImage picture = reader.read();
            const QString fault = drawnFault(picture, false);
            QVERIFY2(fault.isEmpty(), qPrintable(logo.toString() + QStringLiteral(": ") + fault));
            const QByteArray bytes(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes());
            QVERIFY2(!seen.contains(bytes), qPrintable(logo.toString()));
            seen.insert(bytes);
        }
        QVERIFY(AppPictures::serverKindLogo(-1).isEmpty());
        QVERIFY(AppPictures::serverKindLogo(enumCount<MusicServerType>()).isEmpty());
    }

    // A name no page should ask for gives no address rather than a broken one.
    void anUnknownDecorationIsNone()
    {
        QVERIFY(!AppPictures::tvDecoration(QStringLiteral("about")).isEmpty());
        QVERIFY(AppPictures::tvDecoration(QStringLiteral("no_such")).isEmpty());
    }
};

QTEST_MAIN(TestAppPictures)
#include "tst_app_pictures.moc"
