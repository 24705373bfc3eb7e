import QtQuick
import Velorin

// The user's own lyric, cover and song-page services and the lyric translation.
SettingsFrame {
    id: page
    objectName: "customApiPage"
    property CustomApiController controller: CustomApiController {}
    readonly property var t: controller.texts
    readonly property var initial: controller.initialTexts
    title: t.title

    component AddressTile: InputTile {
        property string fieldName
        label: page.t.address
        text: page.initial[fieldName]
        onCommitted: value => {
            if (!page.controller.commitAddress(fieldName, value))
                text = page.initial[fieldName]
        }
    }

    SettingsSection {
        SwitchTile {
            objectName: "preferServerApiTile"
            title: page.t.preferServerApi
            checked: page.controller.preferServerApi
            onSwitched: on => page.controller.setPreferServerApi(on)
        }
        TileNote { text: page.t.preferServerApiNote }
        InputTile {
            objectName: "authenticationTile"
            label: page.t.authentication
            placeholder: page.t.optional
            masked: true
            text: page.initial.authentication
            onEdited: value => page.controller.editText("authentication", value)
        }
        Text {
            width: parent.width
            leftPadding: 14; rightPadding: 14; bottomPadding: 10
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: AppTheme.onSurfaceVariant
            textFormat: Text.StyledText
            linkColor: "#2196F3"
            text: page.t.authNote1 + "<b>" + page.t.authNote2 + "</b>" + page.t.authNote3
                  + "<a href=\"docs\">" + page.t.authNote4 + "</a>"
            onLinkActivated: page.controller.openDocumentation()
        }
    }
    SettingsSection {
        title: page.t.lyricApi
        AddressTile { objectName: "lyricUrlTile"; fieldName: "lyricUrl"; placeholder: page.t.lyricHint }
        SettingsTile {
            objectName: "lastRequestTile"
            width: parent.width
            visible: page.controller.hasLastRequest
            title: page.t.lastRequest
            navigates: true
            onClicked: page.controller.openLastRequest()
        }
    }
    SettingsSection {
        title: page.t.lyricConfirmApi
        AddressTile { objectName: "lyricConfirmUrlTile"; fieldName: "lyricConfirmUrl"; placeholder: page.t.lyricHint }
        TileNote { text: page.t.lyricConfirmNote }
    }
    SettingsSection {
        title: page.t.coverApi
        AddressTile { objectName: "coverUrlTile"; fieldName: "coverUrl"; placeholder: page.t.coverHint }
        SwitchTile {
            objectName: "albumCoverTile"
            title: page.t.albumCover
            checked: page.controller.requestAlbumCover
            onSwitched: on => page.controller.setRequestAlbumCover(on)
        }
        SwitchTile {
            objectName: "artistAvatarTile"
            title: page.t.artistAvatar
            checked: page.controller.requestArtistImage
            onSwitched: on => page.controller.setRequestArtistImage(on)
        }
    }
    SettingsSection {
        title: page.t.songDetailApi
        AddressTile { objectName: "songDetailUrlTile"; fieldName: "songDetailUrl"; placeholder: page.t.songHint }
        InputTile {
            objectName: "pathReplacementTile"
            label: page.t.pathReplacement
            placeholder: "pattern,replacement"
            text: page.initial.songDetailPathRegex
            onEdited: value => page.controller.editText("songDetailPathRegex", value)
        }
        TileNote { objectName: "pathReplacementNote"; text: page.controller.pathReplacementNote }
    }
    SettingsSection {
        title: page.t.translationApi
        MenuTile {
            objectName: "targetLanguageTile"
            title: page.t.targetLanguage
            value: page.controller.targetLanguageText
            options: page.controller.targetLanguageOptions
            onChosen: v => page.controller.chooseTargetLanguage(v)
        }
        MenuTile {
            objectName: "translationTypeTile"
            title: page.t.type
            value: page.controller.translationTypeText
            options: page.controller.translationTypeOptions
            onChosen: v => page.controller.chooseTranslationType(v)
        }
        InputTile {
            objectName: "appIdTile"
            visible: page.controller.baidu
            label: page.t.appId
            placeholder: page.t.pleaseEnter
            text: page.initial.translationAppId
            onEdited: value => page.controller.editText("translationAppId", value)
        }
        InputTile {
            objectName: "appKeyTile"
            visible: page.controller.baidu
            label: page.t.appKey
            placeholder: page.t.pleaseEnter
            masked: true
            text: page.initial.translationAppKey
            onEdited: value => page.controller.editText("translationAppKey", value)
        }
        Text {
            visible: page.controller.baidu
            width: parent.width
            leftPadding: 14; rightPadding: 14; bottomPadding: 10
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: AppTheme.onSurfaceVariant
            textFormat: Text.StyledText
            linkColor: "#2196F3"
            text: page.t.baiduNote1 + " <a href=\"baidu\">" + page.controller.baiduHost() + "</a> " + page.t.baiduNote3
            onLinkActivated: page.controller.openBaiduDeveloper()
        }
    }
}
