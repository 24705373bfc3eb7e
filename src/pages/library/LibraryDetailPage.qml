import QtQuick
import QtQuick.Controls
import Velorin

// One server's management page.
PageScaffold {
    id: page
    objectName: "libraryDetailPage"
    property string id
    property alias controller: controller
    readonly property var texts: controller.texts
    title: controller.title
    commandBarItems: [
        { icon: "queue_music", label: texts.libraryList, action: () => controller.openList() },
        { objectName: "libraryAddButton", icon: "add", label: texts.add, action: () => controller.add() }
    ]

    LibraryManagementController {
        id: controller
        setup: Shell.serverSetup
        serverId: page.id
    }

    // A remote has no pointer: the page is the keys' as it opens and when it shows again, its
    // rows walked with Up and Down.
    Component.onCompleted: if (AppFlags.tvMode) Qt.callLater(rows.focusRow)
    StackView.onActivated: if (AppFlags.tvMode) Qt.callLater(rows.focusRow)

    SettingsList {
        id: rows
        anchors.fill: parent
        bottomSpace: 40
        Column {
            id: column
            width: parent.width
            spacing: 18

            Row {
                spacing: 16
                visible: controller.hasServer
                ServerKindMark {
                    objectName: "libraryKindMark"
                    size: 64
                    logo: controller.kindLogo
                }
            }

            SettingsSection {
                title: controller.serverHeader
                headerItems: [
                    BusyIndicator {
                        width: 24
                        height: 24
                        visible: controller.busy && !AppFlags.tvMode
                        running: visible
                    },
                    Text {
                        objectName: "refreshButton"
                        visible: !controller.busy && !AppFlags.tvMode
                        text: page.texts.refresh
                        color: AppTheme.primary
                        font.pixelSize: 14
                        MouseArea { anchors.fill: parent; onClicked: controller.refresh(true) }
                    }
                ]
                SettingsTile { objectName: "songsTile"; width: parent.width; title: texts.songs; value: controller.songCount }
                SettingsTile { objectName: "albumsTile"; width: parent.width; title: texts.albums; value: controller.albumCount }
                SettingsTile { objectName: "artistsTile"; width: parent.width; title: texts.artists; value: controller.artistCount }
                SettingsTile { objectName: "playlistsTile"; width: parent.width; title: texts.playlists; value: controller.playlistCount }
            }

            SettingsSection {
                visible: controller.showUse
                SettingsTile {
                    objectName: "useThisLibrary"
                    width: parent.width
                    title: texts.useThisLibrary
                    titleColor: AppTheme.primary
                    onClicked: controller.useServer()
                }
            }

            SettingsSection {
                title: texts.userSettings
                SettingsTile {
                    objectName: "usernameTile"
                    width: parent.width
                    title: texts.username
                    value: controller.username
                    onClicked: controller.copyUsername()
                }
                SettingsTile {
                    objectName: "passwordTile"
                    width: parent.width
                    title: texts.password
                    navigates: true
                    onClicked: controller.openPassword()
                }
            }

            SettingsSection {
                title: texts.libraryManagement
                SettingsTile {
                    objectName: "syncNowTile"
                    width: parent.width
                    visible: controller.showSync
                    enabled: !controller.syncRunning
                    title: texts.syncNow
                    value: controller.syncProgress
                    onClicked: controller.syncNow()
                }
                SettingsTile {
                    objectName: "directModeTile"
                    width: parent.width
                    title: texts.directMode
                    onClicked: controller.setDirectMode(!controller.directMode)
                    Switch {
                        objectName: "directModeSwitch"
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        checked: controller.directMode
                        // the row is the focus stop; the switch only mirrors it
                        focusPolicy: Qt.NoFocus
                        onToggled: controller.setDirectMode(checked)
                    }
                }
                SettingsTile {
                    id: sectionTile
                    objectName: "sectionTile"
                    width: parent.width
                    visible: controller.showSection
                    title: texts.currentSection
                    value: controller.sectionTitle + "  ▾"
                    onClicked: sectionMenu.open()
                    Menu {
                        id: sectionMenu
                        objectName: "sectionMenu"
                        y: sectionTile.height
                        x: sectionTile.width - width
                        Repeater {
                            model: controller.sections
                            delegate: MenuItem {
                                objectName: "sectionMenuItem_" + index
                                text: modelData.title
                                checkable: true
                                checked: modelData.selected
                                enabled: !modelData.selected
                                onTriggered: controller.switchSection(modelData.key)
                            }
                        }
                    }
                }
                SettingsTile {
                    objectName: "aliasTile"
                    width: parent.width
                    title: texts.alias
                    value: controller.alias
                    navigates: true
                    onClicked: controller.openAlias()
                }
                SettingsTile {
                    objectName: "serverUrlsTile"
                    width: parent.width
                    title: texts.serverUrls
                    value: controller.serverUrl
                    navigates: true
                    onClicked: controller.openHosts()
                }
                SettingsTile {
                    objectName: "deleteLibraryTile"
                    width: parent.width
                    title: texts.deleteLibrary
                    titleColor: "#e53935"
                    glyph: AppIcons.glyph("delete")
                    onClicked: controller.deleteLibrary()
                }
            }
        }
    }
}
