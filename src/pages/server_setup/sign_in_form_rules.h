#pragma once

#include "model/enums.h"
#include "settings/server_enums.h"

#include <QString>

#include <optional>

namespace velorin {

// Which address field the form shows for a kind (none before a kind is chosen).
bool showsHostField(std::optional<MusicServerType> kind);
bool showsAddressField(std::optional<MusicServerType> kind);

// What Login found wrong in the typed fields, in the text set in force; each empty when fine.
struct SignInFieldErrors {
    QString host;
    QString address;
    QString username;
    QString password;
    bool any() const { return !host.isEmpty() || !address.isEmpty() || !username.isEmpty() || !password.isEmpty(); }
};
// Texts are judged as typed: a host of blanks passes, an Audio Station address of blanks does not;
// Jellyfin and Emby accept an empty password.
SignInFieldErrors checkSignInFields(std::optional<MusicServerType> kind, const QString& host, const QString& address,
                                    const QString& username, const QString& password);

// What a key-down inside the form does.
enum class FormKeyAction { pass, backToKinds, focusPrevious, focusNext };
// Left leaves the form only while no text field has focus: inside a field it moves the caret.
FormKeyAction formKeyAction(int key, bool textFieldFocused);

// The keyboard's ways back on the sign-in page: Escape, Alt+Left, and Backspace outside a text
// field. They leave a failure or a waiting dialog first, then the form for the kinds, then the
// page itself where a server exists to go back to. Alt+Left stays the page's where it leads
// nowhere: the window's own Alt+Left would pop the pages the sign-in page hides.
enum class PageBackAction { pass, consume, leaveResult, backToKinds, cancel };
PageBackAction pageBackAction(int key, Qt::KeyboardModifiers modifiers, bool textFieldFocused, int page, LoginState state,
                              bool cancellable);

} // namespace velorin
