import QtQuick
import QtQuick.Controls
import Velorin

// "/song_info?id=": the song's tags, file, play statistics and replay gain, by its item id.
SettingsFrame {
    id: page
    objectName: "songInfoPage"
    property string songId: ""
    property SongInfoController controller: PageState.keep("controller", controllerComponent)
    Component {
        id: controllerComponent
        SongInfoController { songId: page.songId }
    }

    title: controller.texts.title
    decoration: AppPictures.tvDecoration("song")
    commandBarItems: controller.commands.map((c) => ({
        objectName: c.key === "info" ? "songInfoLink" : "songInfoRefresh", icon: c.icon, label: c.label,
        action: () => page.controller.runCommand(c.key) }))
    Component.onCompleted: if (PageState.once("start")) Qt.callLater(controller.start)
    Connections {
        target: page.controller
        function onSongChanged() { page.rowsChanged() }
    }

    Repeater {
        model: page.controller.sections
        delegate: SettingsSection {
            id: group
            required property var modelData
            objectName: "songInfoSection_" + modelData.title
            title: modelData.title
            Repeater {
                model: group.modelData.entries
                delegate: SettingsTile {
                    required property var modelData
                    objectName: "songInfo_" + modelData.key
                    width: parent ? parent.width : 0
                    title: modelData.title
                    value: modelData.value
                    navigates: modelData.navigates
                    enabled: modelData.enabled
                    onClicked: page.controller.chooseEntry(modelData.key)
                }
            }
        }
    }
}
