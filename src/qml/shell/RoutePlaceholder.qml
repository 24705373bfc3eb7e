import QtQuick
import Velorin

// The page of a route whose page has not been written yet: the shared empty view.
Item {
    objectName: "routePlaceholder"
    EmptyView { anchors.centerIn: parent }
}
