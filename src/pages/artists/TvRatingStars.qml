import QtQuick
import Velorin

// Five rating stars for the remote: Left and Right move along them, Select on a star rates that
// many; on a ten-point server Select on the star already chosen takes half of it. Right past the
// last star leaves through `leaveRight`. Input is ignored while `busy`.
TvFocusScope {
    id: stars
    objectName: "tvRatingStars"
    property real value: 0
    property bool halfStars: false
    property bool busy: false
    property int starSize: 28
    signal chosen(real value)
    signal leaveRight()
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    // The rating Select on star `index` asks for.
    function valueFor(index) {
        return halfStars && value === index + 1 ? index + 0.5 : index + 1
    }

    Row {
        id: row
        spacing: 4
        Repeater {
            id: starItems
            model: 5
            delegate: Item {
                id: star
                required property int index
                readonly property int tvIndex: index
                readonly property real fill: Math.max(0, Math.min(1, stars.value - index))
                objectName: "tvRatingStar_" + index
                focus: index === 0
                width: stars.starSize + 12
                height: width
                property bool selectDown: false
                onActiveFocusChanged: selectDown = false
                Keys.onPressed: (event) => {
                    event.accepted = TvKeys.isSelect(event.key)
                    if (event.accepted && !event.isAutoRepeat)
                        star.selectDown = true
                }
                Keys.onReleased: (event) => {
                    event.accepted = TvKeys.isSelect(event.key)
                    if (event.accepted && !event.isAutoRepeat && star.selectDown) {
                        star.selectDown = false
                        if (!stars.busy)
                            stars.chosen(stars.valueFor(star.index))
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: star.activeFocus ? "white" : "transparent"
                }
                Text {
                    anchors.centerIn: parent
                    font.family: AppIcons.fontFamily
                    font.pixelSize: stars.starSize
                    color: star.fill > 0 ? "#FFB300" : star.activeFocus ? "black" : Qt.rgba(1, 1, 1, 0.7)
                    text: AppIcons.glyph(star.fill >= 1 ? "star" : star.fill >= 0.5 ? "star_half" : "star_border")
                }
            }
        }
    }

    onKeyUp: (event, child) => {
        if ((event.key !== Qt.Key_Left && event.key !== Qt.Key_Right) || !child)
            return
        event.accepted = true
        const next = starItems.itemAt(child.tvIndex + (event.key === Qt.Key_Right ? 1 : -1))
        if (next)
            next.forceActiveFocus()
        else if (event.key === Qt.Key_Right)
            stars.leaveRight()
    }
}
