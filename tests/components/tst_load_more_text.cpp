/*
 * Pins the text a list shows at its foot, in English and Chinese, through a table of cases. The
 * table fixes the precedence: a failed load comes first, then a running one, then the quote, then
 * the tip from the settings, and last the built-in end text. Each row sets the locale and the tip
 * in program-wide state before it asks for the text, so no row depends on the one before it.
 */
#include "components/texts/app_texts.h"
#include "model/app_localizations.h"
#include "settings/global_settings.h"

#include <QTest>

using namespace velorin;

class TestLoadMoreText : public QObject {
    Q_OBJECT

private slots:
    void footerText_data()
    {
        QTest::addColumn<QLocale::Language>("language");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("expected");
        QTest::newRow("error wins over loading") << QLocale::English << true << true << "q" << "t" << "Load Error";
        QTest::newRow("error zh") << QLocale::Chinese << true << false << "" << "" << "加载失败";
        QTest::newRow("loading") << QLocale::English << false << true << "q" << "t" << "Loading...";
        QTest::newRow("loading zh") << QLocale::Chinese << false << true << "" << "" << "加载中...";
        QTest::newRow("end: the quote first") << QLocale::English << false << false << "A quote" << "My tip" << "A quote";
        QTest::newRow("end: the tip without a quote") << QLocale::English << false << false << "" << "My tip" << "My tip";
        QTest::newRow("end: a blank tip does not count") << QLocale::English << false << false << "" << "  " << "No more data";
        QTest::newRow("end zh") << QLocale::Chinese << false << false << "" << "" << "到底啦";
    }

    void footerText()
    {
        QFETCH(QLocale::Language, language);
        QFETCH(bool, failed);
        QFETCH(bool, loading);
        QFETCH(QString, quote);
        QFETCH(QString, tip);
        QFETCH(QString, expected);
        setAppLocale(QLocale(language));
        // An empty tip in the table means the setting has no value; the tip of two spaces is
        // stored as it stands and must still fall through to the built-in text.
        GlobalSettings::instance().customContent.listEndingTips =
            tip.isEmpty() ? std::nullopt : std::optional<QString>(tip);
        QCOMPARE(AppTexts::loadMoreText(failed, loading, quote), expected);
    }
};

QTEST_MAIN(TestLoadMoreText)
#include "tst_load_more_text.moc"
