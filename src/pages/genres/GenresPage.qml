import QtQuick
import QtQuick.Controls
import Velorin

// Route "genres": the server's genres as a grid of coloured tiles. `standalone` frames the page
// with its title; the TV library places it without a frame, where the remote's arrows move
// between the tiles and its select opens one.
FocusScope {
    id: page
    objectName: "genresPage"
    property bool standalone: true
    property GenresPageController controller: PageState.keep("controller", controllerComponent)
    Component {
        id: controllerComponent
        GenresPageController {}
    }
    readonly property GenresPageController genresController: controller

    // after the first frame
    Component.onCompleted: if (PageState.once("start")) Qt.callLater(genresController.start)

    PageScaffold {
        anchors.fill: parent
        title: page.standalone ? genresController.title : ""

        GridView {
            id: grid
            objectName: "genresGrid"
            PageState.keeps: ["currentIndex", "contentY"]
            anchors.fill: parent
            focus: true
            clip: true
            keyNavigationWraps: false
            highlightMoveDuration: 0
            cellWidth: genresController.cellWidth(width)
            cellHeight: 80
            boundsBehavior: Flickable.StopAtBounds
            model: genresController.tiles
            ScrollBar.vertical: ScrollBar {}
            delegate: FocusScope {
                id: cell
                required property int index
                required property var modelData
                readonly property int tvIndex: index
                width: grid.cellWidth
                height: grid.cellHeight
                Rectangle {
                    objectName: "genreTile_" + cell.index
                    anchors { fill: parent; margins: 4 }
                    radius: 6
                    border.width: tap.activeFocus ? 2 : 0
                    border.color: "white"
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: cell.modelData.colorA }
                        GradientStop { position: 1; color: cell.modelData.colorB }
                    }
                    Text {
                        objectName: "genreTitle_" + cell.index
                        anchors { fill: parent; margins: 8 }
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        font.bold: true
                        color: genresController.focusedIndex === cell.index ? "black" : AppTheme.onSurface
                        text: cell.modelData.title
                    }
                    MouseArea {
                        id: tap
                        objectName: "genreTileTap_" + cell.index
                        anchors.fill: parent
                        focus: true
                        activeFocusOnTab: true
                        cursorShape: Qt.PointingHandCursor
                        onActiveFocusChanged: if (activeFocus) genresController.focusedIndex = cell.index
                        onClicked: genresController.openGenre(cell.index)
                        // on its key-up, as a remote's select acts
                        Keys.onPressed: (event) => event.accepted = TvKeys.isSelect(event.key)
                        Keys.onReleased: (event) => {
                            event.accepted = TvKeys.isSelect(event.key)
                            if (event.accepted && !event.isAutoRepeat)
                                genresController.openGenre(cell.index)
                        }
                    }
                }
            }
            footer: LoadMoreIndicator {
                width: grid.width
                loading: genresController.loading
                failed: genresController.failed
            }
        }
    }
}
