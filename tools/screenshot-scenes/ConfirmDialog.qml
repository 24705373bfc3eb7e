import QtQuick
import Velorin

// A delete confirmation as the pages show it.
Item {
    Component.onCompleted: PopupLayer.show("ConfirmDialog", {
        message: AppTexts.chinese ? "确定要删除本地文件“夜曲.flac”吗？删除后无法恢复。"
                                  : "Are you sure you want to delete the local file: Nocturne.flac? This cannot be undone.",
        confirmColor: "#FFF44336"
    }, true)
}
