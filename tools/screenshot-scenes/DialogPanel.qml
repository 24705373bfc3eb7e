import QtQuick
import Velorin

// A side sheet (a bottom sheet in portrait) with handle and header.
Item {
    Component {
        id: sheet
        DialogPanel {
            showHandle: true
            header: Component {
                Text {
                    verticalAlignment: Text.AlignVCenter
                    leftPadding: 16
                    font.pixelSize: 16
                    font.bold: true
                    color: AppTheme.onSurface
                    text: AppTexts.chinese ? "播放队列" : "Play Queue"
                }
            }
            Column {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12
                Repeater {
                    model: 5
                    Text {
                        required property int index
                        font.pixelSize: 15
                        color: AppTheme.onSurface
                        text: (AppTexts.chinese ? "歌曲 " : "Song ") + (index + 1)
                    }
                }
            }
        }
    }
    Component.onCompleted: PopupLayer.show(sheet)
}
