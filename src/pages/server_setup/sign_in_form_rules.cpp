/*
 * Makes the sign-in form's decisions as plain functions: which address field a kind gets, which
 * typed fields are wrong, and what a key should do. They keep no state and change nothing; the
 * caller acts on the value returned. Apart from the arguments, only the current text set is read,
 * for the error messages.
 */
#include "pages/server_setup/sign_in_form_rules.h"

#include "model/app_localizations.h"

namespace velorin {

bool showsHostField(std::optional<MusicServerType> kind)
{
    // Audio Station has the other address field and Plex has neither, so both are left out here.
    return kind && *kind != MusicServerType::audioStation && *kind != MusicServerType::plex;
}

bool showsAddressField(std::optional<MusicServerType> kind) { return kind == MusicServerType::audioStation; }

SignInFieldErrors checkSignInFields(std::optional<MusicServerType> kind, const QString& host, const QString& address,
                                    const QString& username, const QString& password)
{
    const AppLocalizations& t = appLocalizations();
    SignInFieldErrors errors;
    // A field that is not shown is not checked; for Plex just the username and password can fail.
    if (showsHostField(kind) && host.isEmpty())
        errors.host = t.pick(QStringLiteral("Host address cannot be empty"), QStringLiteral("主机地址不能为空"));
    if (showsAddressField(kind) && address.trimmed().isEmpty())
        errors.address = t.pick(QStringLiteral("Address or QuickConnect ID cannot be empty"),
                                QStringLiteral("地址或 QuickConnect ID 不能为空"));
    if (username.isEmpty())
        errors.username = t.pick(QStringLiteral("Username cannot be empty"), QStringLiteral("用户名不能为空"));
    // An empty optional equals no kind, so a password is required while none is chosen.
    const bool emptyPasswordAllowed = kind == MusicServerType::jellyfin || kind == MusicServerType::emby;
    if (password.isEmpty() && !emptyPasswordAllowed)
        errors.password = t.pick(QStringLiteral("Password cannot be empty"), QStringLiteral("密码不能为空"));
    return errors;
}

FormKeyAction formKeyAction(int key, bool textFieldFocused)
{
    switch (key) {
    case Qt::Key_Left: return textFieldFocused ? FormKeyAction::pass : FormKeyAction::backToKinds;
    case Qt::Key_Up: return FormKeyAction::focusPrevious;
    case Qt::Key_Down: return FormKeyAction::focusNext;
    default: return FormKeyAction::pass;
    }
}

PageBackAction pageBackAction(int key, Qt::KeyboardModifiers modifiers, bool textFieldFocused, int page, LoginState state,
                              bool cancellable)
{
    // Other flags, such as the keypad one, are masked out so that they cannot spoil the exact
    // comparisons below.
    const Qt::KeyboardModifiers held = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    const bool altLeft = key == Qt::Key_Left && held == Qt::AltModifier;
    const bool back = altLeft || (held == Qt::NoModifier
                                  && (key == Qt::Key_Escape || (key == Qt::Key_Backspace && !textFieldFocused)));
    if (!back)
        return PageBackAction::pass;
    // Idle is the one state that goes on to the page test; the others are settled here.
    switch (state) {
    case LoginState::idle:
        break;
    case LoginState::fail:
    case LoginState::otp:
    case LoginState::selectHost:
    case LoginState::selectPlexServer:
        return PageBackAction::leaveResult;
    case LoginState::loading:
    case LoginState::success:
        return PageBackAction::consume;
    }
    if (page == 1)
        return PageBackAction::backToKinds;
    // Escape on an idle page 0 cancels if that is possible and is swallowed otherwise.
    return cancellable ? PageBackAction::cancel : PageBackAction::consume;
}

} // namespace velorin
