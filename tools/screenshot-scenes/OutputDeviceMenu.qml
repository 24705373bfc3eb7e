import QtQuick
import Velorin

// The player bar's output menu with this computer and two sample renderers.
Item {
    readonly property bool zh: AppTexts.chinese
    OutputDeviceMenuState { id: outputs }
    OutputDeviceMenu {
        id: menu
        x: (parent.width - width) / 2
        y: 120
        title: outputs.title
        devices: [
            {id: "local", name: zh ? "本机" : "Current Device", kind: "local", current: true, stateText: ""},
            {id: "uuid:1", name: zh ? "客厅音箱" : "Living Room Speaker", kind: "dlna", current: false, stateText: zh ? "DLNA 设备" : "DLNA renderer"},
            {id: "uuid:2", name: "A renderer with a very long friendly name that has to be cut", kind: "dlna", current: false, stateText: zh ? "DLNA 设备" : "DLNA renderer"}
        ]
        Component.onCompleted: open()
    }
}
