#include "model/app_localizations.h"
#include "pages/server_setup/sign_in_form_rules.h"

#include <QtTest>

using namespace velorin;

Q_DECLARE_METATYPE(std::optional<velorin::MusicServerType>)

class TestSignInFormRules : public QObject {
    Q_OBJECT

private slots:
    void init() { setAppLocale(QLocale(QStringLiteral("en"))); }

    void fieldChecks_data()
    {
        QTest::addColumn<std::optional<MusicServerType>>("kind");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("password");
        // which fields fail: h(ost), a(ddress), u(ser), p(assword)
        QTest::addColumn<QString>("failing");
        using K = MusicServerType;
        QTest::newRow("subsonic, all filled") << std::optional(K::subsonic) << "h" << "" << "pw" << "";
        QTest::newRow("subsonic, empty host and password") << std::optional(K::subsonic) << "" << "" << "" << "hp";
        QTest::newRow("navidrome, blank host passes") << std::optional(K::navidrome) << "   " << "" << "pw" << "";
        QTest::newRow("jellyfin, empty password passes") << std::optional(K::jellyfin) << "h" << "" << "" << "";
        QTest::newRow("emby, empty password passes") << std::optional(K::emby) << "h" << "" << "" << "";
        QTest::newRow("audio station, blank address fails") << std::optional(K::audioStation) << "" << "  " << "pw" << "a";
        QTest::newRow("audio station, host field not asked") << std::optional(K::audioStation) << "" << "qc1" << "pw" << "";
        QTest::newRow("plex, no address at all") << std::optional(K::plex) << "" << "" << "" << "p";
        QTest::newRow("no kind: only the account fields") << std::optional<K>() << "" << "" << "pw" << "";
    }
    void fieldChecks()
    {
        QFETCH(std::optional<MusicServerType>, kind);
        QFETCH(QString, host);
        QFETCH(QString, address);
        QFETCH(QString, password);
        QFETCH(QString, failing);
        const SignInFieldErrors errors = checkSignInFields(kind, host, address, QStringLiteral("ann"), password);
        QString got;
        if (!errors.host.isEmpty()) got += u'h';
        if (!errors.address.isEmpty()) got += u'a';
        if (!errors.username.isEmpty()) got += u'u';
        if (!errors.password.isEmpty()) got += u'p';
        QCOMPARE(got, failing);
        QCOMPARE(errors.any(), !failing.isEmpty());
    }

    void messagesInBothLanguages_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("en") << "en"
                            << QStringList{"Host address cannot be empty", "Username cannot be empty",
                                           "Password cannot be empty", "Address or QuickConnect ID cannot be empty"};
        QTest::newRow("zh") << "zh"
                            << QStringList{"主机地址不能为空", "用户名不能为空", "密码不能为空",
                                           "地址或 QuickConnect ID 不能为空"};
    }
    void messagesInBothLanguages()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, expected);
        setAppLocale(QLocale(locale));
        const auto subsonic = checkSignInFields(MusicServerType::subsonic, {}, {}, {}, {});
        const auto station = checkSignInFields(MusicServerType::audioStation, {}, {}, {}, {});
        QCOMPARE((QStringList{subsonic.host, subsonic.username, subsonic.password, station.address}), expected);
    }

    void formKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("inTextField");
        QTest::addColumn<int>("action");
        QTest::newRow("left in a text field moves the caret") << int(Qt::Key_Left) << true << int(FormKeyAction::pass);
        QTest::newRow("left on a button goes back") << int(Qt::Key_Left) << false << int(FormKeyAction::backToKinds);
        QTest::newRow("up in a text field") << int(Qt::Key_Up) << true << int(FormKeyAction::focusPrevious);
        QTest::newRow("down on a button") << int(Qt::Key_Down) << false << int(FormKeyAction::focusNext);
        QTest::newRow("right passes") << int(Qt::Key_Right) << false << int(FormKeyAction::pass);
        QTest::newRow("letters pass") << int(Qt::Key_A) << true << int(FormKeyAction::pass);
    }
    void formKeys()
    {
        QFETCH(int, key);
        QFETCH(bool, inTextField);
        QFETCH(int, action);
        QCOMPARE(int(formKeyAction(key, inTextField)), action);
    }

    // The keyboard's ways back on the sign-in page, by where the page stands.
    void pageBackKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("inTextField");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("cancellable");
        QTest::addColumn<int>("action");
        using A = PageBackAction;
        const int none = Qt::NoModifier, alt = Qt::AltModifier;
        QTest::newRow("escape in the form's field") << int(Qt::Key_Escape) << none << true << 1 << int(LoginState::idle) << false << int(A::backToKinds);
        QTest::newRow("alt+left in the form's field") << int(Qt::Key_Left) << alt << true << 1 << int(LoginState::idle) << false << int(A::backToKinds);
        QTest::newRow("backspace in a field edits") << int(Qt::Key_Backspace) << none << true << 1 << int(LoginState::idle) << true << int(A::pass);
        QTest::newRow("backspace on a button") << int(Qt::Key_Backspace) << none << false << 1 << int(LoginState::idle) << false << int(A::backToKinds);
        QTest::newRow("escape on the kinds, adding") << int(Qt::Key_Escape) << none << false << 0 << int(LoginState::idle) << true << int(A::cancel);
        QTest::newRow("backspace on the kinds, adding") << int(Qt::Key_Backspace) << none << false << 0 << int(LoginState::idle) << true << int(A::cancel);
        // the first server: nowhere to go back to, and the pages under the page stay
        QTest::newRow("alt+left on the kinds, first server") << int(Qt::Key_Left) << alt << false << 0 << int(LoginState::idle) << false << int(A::consume);
        QTest::newRow("escape after a failure") << int(Qt::Key_Escape) << none << false << 1 << int(LoginState::fail) << true << int(A::leaveResult);
        QTest::newRow("escape in the address choice") << int(Qt::Key_Escape) << none << false << 1 << int(LoginState::selectHost) << true << int(A::leaveResult);
        QTest::newRow("escape while signing in") << int(Qt::Key_Escape) << none << false << 1 << int(LoginState::loading) << true << int(A::consume);
        QTest::newRow("ctrl+left is the window's") << int(Qt::Key_Left) << int(Qt::ControlModifier) << false << 1 << int(LoginState::idle) << true << int(A::pass);
        QTest::newRow("shift+escape passes") << int(Qt::Key_Escape) << int(Qt::ShiftModifier) << false << 0 << int(LoginState::idle) << true << int(A::pass);
    }
    void pageBackKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, inTextField);
        QFETCH(int, page);
        QFETCH(int, state);
        QFETCH(bool, cancellable);
        QFETCH(int, action);
        QCOMPARE(int(pageBackAction(key, Qt::KeyboardModifiers(modifiers), inTextField, page, LoginState(state), cancellable)), action);
    }
};

QTEST_MAIN(TestSignInFormRules)
#include "tst_sign_in_form_rules.moc"
