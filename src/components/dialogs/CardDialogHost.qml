import QtQuick
import Velorin

// The card layer: a centred card over black at 50 %, sliding up while it fades in.
PopupLayerHost {
    objectName: "cardDialogHost"
    controller: CardDialogLayer
    barrierColor: "#80000000"
    alwaysCentred: true
    slideDistance: 100
    easingCurve: [0.42, 0, 0.58, 1, 1, 1]
}
