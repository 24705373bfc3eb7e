import QtQuick
import Velorin

// A titled single-choice list in a sheet (bottom sheet in portrait, right panel in landscape).
// `options`: list of { label, icon (glyph name), mark (glyph name), enabled, value }. A tap on an
// enabled row reports its index; the sheet stays open until the page hides the popup layer.
DialogPanel {
    id: section
    objectName: "filterSection"
    property string title
    property var options: []
    property real bottomInset: 0
    signal selected(int index)

    readonly property bool scrolls: FilterSectionSizing.scrolls(options.length, windowWidth, windowHeight, bottomInset)
    showHandle: true
    floating: false
    panelHeight: FilterSectionSizing.panelHeight(options.length, windowWidth, windowHeight, bottomInset)

    header: Component {
        Text {
            objectName: "filterSectionTitle"
            leftPadding: 16
            rightPadding: 16
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 16
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            color: AppTheme.onSurface
            text: section.title
        }
    }

    ListView {
        id: list
        objectName: "filterSectionList"
        anchors.fill: parent
        clip: true
        interactive: section.scrolls
        boundsBehavior: Flickable.StopAtBounds
        model: section.options
        footer: Item { width: 1; height: section.bottomInset }
        delegate: Item {
            id: option
            required property int index
            required property var modelData
            readonly property bool optionEnabled: modelData.enabled !== false
            readonly property color textColor: optionEnabled ? AppTheme.onSurface
                : Qt.rgba(AppTheme.onSurface.r, AppTheme.onSurface.g, AppTheme.onSurface.b, 0.5)
            objectName: "filterOption"
            width: list.width
            height: 48

            Rectangle {
                anchors.fill: parent
                color: tap.containsMouse && option.optionEnabled
                       ? Qt.rgba(AppTheme.onSurface.r, AppTheme.onSurface.g, AppTheme.onSurface.b, 0.05) : "transparent"
            }
            MouseArea {
                id: tap
                objectName: "filterOptionTapArea"
                anchors.fill: parent
                hoverEnabled: true
                onClicked: if (option.optionEnabled) section.selected(option.index)
            }
            Row {
                anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
                spacing: 8
                Text {
                    width: 24
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: AppIcons.fontFamily
                    font.pixelSize: 22
                    color: option.optionEnabled ? AppTheme.onSurfaceVariant : option.textColor
                    text: option.modelData.icon ? AppIcons.glyph(option.modelData.icon) : ""
                }
                Text {
                    id: label
                    objectName: "filterOptionLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 24 - 8 - (mark.visible ? mark.width + 8 : 0)
                           - (unavailable.visible ? unavailable.width + 8 : 0)
                    font.pixelSize: 15
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                    color: option.textColor
                    text: option.modelData.label
                }
                Text {
                    id: mark
                    objectName: "filterOptionMark"
                    visible: !!option.modelData.mark
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: AppIcons.fontFamily
                    font.pixelSize: 20
                    color: AppTheme.primary
                    text: option.modelData.mark ? AppIcons.glyph(option.modelData.mark) : ""
                }
                Text {
                    id: unavailable
                    objectName: "filterOptionUnavailable"
                    visible: !option.optionEnabled
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: AppIcons.fontFamily
                    font.pixelSize: 18
                    color: option.textColor
                    text: AppIcons.glyph("block")
                }
            }
        }
    }
}
