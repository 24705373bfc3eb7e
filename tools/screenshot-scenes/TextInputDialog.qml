import QtQuick
import Velorin

Item {
    Component.onCompleted: CardDialogLayer.show("TextInputDialog", {
        title: AppTexts.chinese ? "创建歌单" : "Create Playlist",
        hint: AppTexts.chinese ? "请输入歌单名" : "Please enter playlist name"
    })
}
