import QtQuick
import Velorin

// The sign-in form of a Jellyfin server after Login with an empty address and a typed password.
SignInPage {
    anchors.fill: parent
    Component.onCompleted: {
        controller.selectServerType(2)
        controller.login("", "", "", "")
        const password = findChild(this, "passwordFieldInput")
        if (password) password.text = "hunter2-secret"
    }
    function findChild(item, name) {
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findChild(item.children[i], name)
            if (found) return found
        }
        return null
    }
}
