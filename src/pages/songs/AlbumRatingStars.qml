import QtQuick
import Velorin

// Five rating stars under an album's title. Ten-point servers take half stars: the left half
// of a star chooses the half.
Row {
    id: stars
    objectName: "albumRatingStars"
    property real value: 0
    property bool halfStars: false
    property bool busy: false
    property int starSize: 18
    signal chosen(real value)
    spacing: 2

    Repeater {
        model: 5
        delegate: Text {
            id: star
            required property int index
            objectName: "ratingStar_" + index
            readonly property real fill: Math.max(0, Math.min(1, stars.value - index))
            width: stars.starSize
            height: stars.starSize
            font.family: AppIcons.fontFamily
            font.pixelSize: stars.starSize
            color: fill > 0 ? "#FFB300" : AppTheme.onSurfaceVariant
            text: AppIcons.glyph(fill >= 1 ? "star" : fill >= 0.5 ? "star_half" : "star_border")
            MouseArea {
                anchors.fill: parent
                enabled: !stars.busy
                cursorShape: Qt.PointingHandCursor
                onClicked: mouse => {
                    const half = stars.halfStars && mouse.x < width / 2
                    stars.chosen(star.index + (half ? 0.5 : 1))
                }
            }
        }
    }
}
