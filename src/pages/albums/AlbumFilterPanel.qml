import QtQuick
import Velorin

// A choice panel of the albums page's filter menu: the chosen option's index closes the layer
// and is the panel's answer.
FilterSection {
    objectName: "albumFilterPanel"
    onSelected: (index) => PopupLayer.hide(index)
}
