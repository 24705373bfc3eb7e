import QtQuick
import Velorin

Item {
    Component.onCompleted: CardDialogLayer.show("AutoPlayCountdownDialog")
}
