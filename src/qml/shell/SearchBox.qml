import QtQuick
import QtQuick.Controls
import Velorin

// The keyword field at the top of the navigation pane. Enter opens the search of the typed
// text; the earlier keywords are offered below the field while typing (or on Down) and open
// their search when chosen. Escape closes the suggestions, then leaves the field.
Item {
    id: box
    // The field gave the keyboard back (Escape); the shell takes it.
    signal escaped()
    height: 46

    function focusField() { field.forceActiveFocus() }
    // the text field itself, for the window's Tab order
    readonly property alias input: field

    SearchBoxController { id: boxController }

    property var suggestions: []
    function showSuggestions() {
        suggestions = boxController.suggestionsFor(field.text)
        choices.currentIndex = -1
        if (suggestions.length > 0)
            popup.open()
        else
            popup.close()
    }
    function choose(entry) {
        popup.close()
        field.text = entry
        boxController.choose(entry)
    }

    TextField {
        id: field
        objectName: "mainSearchBox"
        anchors { fill: parent; leftMargin: 10; rightMargin: 10; topMargin: 6; bottomMargin: 4 }
        placeholderText: boxController.placeholderText
        rightPadding: 34
        selectByMouse: true
        font.pixelSize: 14
        color: AppTheme.onSurface
        placeholderTextColor: AppTheme.onSurfaceVariant
        background: Rectangle {
            radius: 6
            color: Qt.rgba(0.5, 0.5, 0.5, 0.14)
            border.width: field.activeFocus ? 1 : 0
            border.color: AppTheme.primary
        }
        onActiveFocusChanged: {
            AppFlags.textFieldHasFocus = activeFocus
            if (!activeFocus)
                popup.close()
        }
        Component.onDestruction: if (activeFocus) AppFlags.textFieldHasFocus = false
        onTextEdited: box.showSuggestions()

        Keys.onPressed: (event) => {
            switch (event.key) {
            case Qt.Key_Return:
            case Qt.Key_Enter:
                // one submit per press: a held key's repeats open nothing more
                if (!event.isAutoRepeat) {
                    if (popup.opened && choices.currentIndex >= 0)
                        box.choose(box.suggestions[choices.currentIndex])
                    else {
                        popup.close()
                        boxController.submit(field.text)
                    }
                }
                event.accepted = true
                break
            case Qt.Key_Escape:
                if (popup.opened) {
                    popup.close()
                } else {
                    field.focus = false
                    box.escaped()
                }
                event.accepted = true
                break
            case Qt.Key_Down:
                if (!popup.opened)
                    box.showSuggestions()
                else if (choices.currentIndex < choices.count - 1)
                    ++choices.currentIndex
                event.accepted = true
                break
            case Qt.Key_Up:
                if (popup.opened && choices.currentIndex >= 0)
                    --choices.currentIndex
                event.accepted = true
                break
            }
        }

        FocusRing { radius: 6; inset: 0 }
        // the search mark at the end; it has no action of its own
        Text {
            objectName: "searchBoxIcon"
            anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
            font.family: AppIcons.fontFamily
            font.pixelSize: 18
            color: AppTheme.onSurfaceVariant
            text: AppIcons.glyph("search")
        }
    }

    Popup {
        id: popup
        objectName: "searchSuggestions"
        x: field.x
        y: field.y + field.height + 2
        width: field.width
        height: Math.min(choices.contentHeight, 8 * 34) + 8
        padding: 4
        closePolicy: Popup.CloseOnPressOutsideParent
        background: Rectangle {
            radius: 6
            color: AppTheme.surface
            border.width: 1
            border.color: Qt.rgba(0.5, 0.5, 0.5, 0.3)
        }
        ListView {
            id: choices
            anchors.fill: parent
            clip: true
            model: box.suggestions
            currentIndex: -1
            boundsBehavior: Flickable.StopAtBounds
            delegate: Rectangle {
                required property string modelData
                required property int index
                objectName: "searchSuggestion"
                width: ListView.view.width
                height: 34
                radius: 4
                color: choices.currentIndex === index || area.containsMouse ? Qt.rgba(0.5, 0.5, 0.5, 0.2) : "transparent"
                Text {
                    anchors { fill: parent; leftMargin: 10; rightMargin: 10 }
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 14
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    color: AppTheme.onSurface
                    text: parent.modelData
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: box.choose(parent.modelData)
                }
            }
        }
    }
}
