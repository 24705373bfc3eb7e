import QtQuick
import QtQuick.Controls
import Velorin

// The search pane of the TV home: a field typed into with the remote (Select or Enter starts and
// ends typing), the history while nothing is searched, and the results (artists, albums,
// songs). Arrows move between the parts; keys that leave the pane go to the home's callback.
FocusScope {
    id: pane
    objectName: "tvSearchPane"
    property real topInset: 0
    // The TV home's callback for the keys that leave the pane; it takes the key event.
    property var keyCallback: null
    property TvSearchPaneController controller: TvSearchPaneController {}
    readonly property var search: controller.search
    property bool partsEntered: false

    function handToHome(event) {
        if (pane.keyCallback)
            pane.keyCallback(event)
        event.accepted = true
    }
    function focusPart(part) {
        if (part === TvSearchPaneController.SearchField)
            fieldPart.forceActiveFocus()
        else if (part === TvSearchPaneController.History)
            historyPart.forceActiveFocus()
        else if (part === TvSearchPaneController.Results)
            resultsPart.forceActiveFocus()
    }
    // The shared TV focus handling: a key that moved nothing inside a part may move to another.
    TvFocusTracking {
        id: tracking
        objectName: "tvSearchFocus"
        // the column the remote was in, when the page is built again
        PageState.keeps: ["rememberedIndex"]
        pageScope: pane
        sectionScopes: [fieldPart, resultsPart, historyPart]
        edgeMove: function(key) {
            const part = [fieldPart, resultsPart, historyPart].indexOf(tracking.focusedScope())
            // the cursor keys belong to the text while it is typed
            if (part < 0 || (field.activeFocus && key !== Qt.Key_Down && key !== Qt.Key_Up))
                return false
            const next = pane.controller.partAfterKey(part, key, resultsPart.visible && resultsPart.hasEntries)
            if (next === TvSearchPaneController.HandToHome) {
                if (pane.keyCallback)
                    pane.keyCallback({ key: key, accepted: false })
                return true
            }
            if (next < 0)
                return false
            pane.focusPart(next)
            return true
        }
    }

    // the first time the pane gets the focus, the field does, after the frame
    onActiveFocusChanged: {
        if (activeFocus && !partsEntered) {
            partsEntered = true
            Qt.callLater(() => fieldFrame.forceActiveFocus())
        }
    }
    Keys.onReleased: (event) => {
        if (TvKeys.isBack(event.key) && !event.isAutoRepeat)
            pane.handToHome(event)
    }

    Column {
        anchors.fill: parent
        anchors.topMargin: pane.topInset + 16
        anchors.leftMargin: 64
        anchors.rightMargin: 64
        spacing: 24

        // 0: the search field: a focusable frame around the text field
        FocusScope {
            id: fieldPart
            objectName: "tvSearchFieldPart"
            width: parent.width
            height: 48
            FocusScope {
                id: fieldFrame
                objectName: "tvSearchFieldFrame"
                anchors.fill: parent
                focus: true
                activeFocusOnTab: true
                // Select or Enter on the frame starts typing
                Keys.onReleased: (event) => {
                    if (!field.activeFocus && TvKeys.isSelect(event.key)) {
                        event.accepted = true
                        field.forceActiveFocus()
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 24
                    color: Qt.rgba(1, 1, 1, 0.12)
                    border.width: 1
                    border.color: fieldFrame.activeFocus ? "white" : "transparent"
                }
                Text {
                    id: searchIcon
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: AppIcons.fontFamily
                    font.pixelSize: 22
                    color: Qt.rgba(1, 1, 1, 0.7)
                    text: AppIcons.glyph("search")
                }
                TextField {
                    id: field
                    objectName: "tvSearchField"
                    anchors.left: searchIcon.right
                    anchors.right: parent.right
                    anchors.leftMargin: 8
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    activeFocusOnTab: false
                    color: "white"
                    font.pixelSize: 18
                    placeholderText: pane.controller.hintText
                    placeholderTextColor: Qt.rgba(1, 1, 1, 0.54)
                    background: null
                    onTextEdited: pane.controller.setText(text)
                    onActiveFocusChanged: AppFlags.textFieldHasFocus = activeFocus
                    Component.onDestruction: if (activeFocus) AppFlags.textFieldHasFocus = false
                    onAccepted: {
                        pane.controller.finishEditing()
                        fieldFrame.forceActiveFocus()
                    }
                    Connections {
                        target: pane.controller
                        function onTextChanged() {
                            if (field.text !== pane.controller.text)
                                field.text = pane.controller.text
                        }
                    }
                }
            }
        }

        // 2: the history while nothing is searched
        FocusScope {
            id: historyPart
            objectName: "tvSearchHistory"
            visible: pane.controller.showHistory
            width: parent.width
            height: visible ? historyColumn.implicitHeight : 0
            onActiveFocusChanged: if (activeFocus) tracking.restoreTvFocus(historyFlow)
            Column {
                id: historyColumn
                width: parent.width
                spacing: 12
                Text {
                    objectName: "tvSearchHistoryHeading"
                    font.pixelSize: 22
                    font.bold: true
                    color: "white"
                    text: pane.search.historyText
                }
                FocusScope {
                    id: historyFlow
                    width: parent.width
                    height: flow.implicitHeight
                    Flow {
                        id: flow
                        width: parent.width
                        spacing: 12
                        Repeater {
                            id: entries
                            model: pane.search.history
                            delegate: PageAction {
                                required property string modelData
                                required property int index
                                readonly property int tvIndex: index
                                objectName: "tvSearchHistoryEntry_" + index
                                label: modelData
                                KeyNavigation.left: index > 0 ? entries.itemAt(index - 1) : null
                                KeyNavigation.right: index < entries.count - 1 ? entries.itemAt(index + 1) : null
                                onTapped: {
                                    pane.controller.chooseHistory(modelData)
                                    fieldFrame.forceActiveFocus()
                                }
                                onLongPressed: pane.controller.removeHistory(modelData)
                            }
                        }
                    }
                }
            }
        }

        // 1: the results, or the status
        Item {
            width: parent.width
            height: parent.height - fieldPart.height - (historyPart.visible ? historyPart.height + parent.spacing : 0)
                    - parent.spacing
            TvSearchResults {
                id: resultsPart
                anchors.fill: parent
                visible: pane.controller.showResults
                search: pane.search
                onLeaveUp: pane.focusPart(TvSearchPaneController.SearchField)
            }
            BusyIndicator {
                objectName: "tvSearchBusy"
                anchors.centerIn: parent
                visible: pane.controller.showBusy
                running: visible
            }
            Text {
                objectName: "tvSearchNoData"
                anchors.centerIn: parent
                visible: pane.controller.showNoData
                font.pixelSize: 20
                color: Qt.rgba(1, 1, 1, 0.7)
                text: pane.search.noDataText
            }
        }
    }
}
