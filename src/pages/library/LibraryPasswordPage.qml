import QtQuick
import Velorin

LibraryCredentialPage {
    objectName: "libraryPasswordPage"
    mode: "password"
}
