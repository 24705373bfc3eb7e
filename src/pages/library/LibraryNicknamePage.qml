import QtQuick
import Velorin

LibraryCredentialPage {
    objectName: "libraryNicknamePage"
    mode: "alias"
}
