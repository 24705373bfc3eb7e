import QtQuick
import Velorin

// The notification styles side by side (the layer stacks them on one spot), the plain toast
// and, through the real layer, one live notification.
Item {
    anchors.fill: parent
    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 180
        spacing: 16
        NotifyToast { kind: "success"; message: AppTexts.chinese ? "保存成功" : "Save Success"; anchors.horizontalCenter: parent.horizontalCenter }
        NotifyToast { kind: "warning"; message: AppTexts.chinese ? "重新登录中..." : "Re-logging in..."; anchors.horizontalCenter: parent.horizontalCenter }
        NotifyToast { kind: "error"; message: AppTexts.unknownError; anchors.horizontalCenter: parent.horizontalCenter }
        NotifyToast { kind: "info"; message: AppTexts.chinese ? "提示信息" : "Information"; anchors.horizontalCenter: parent.horizontalCenter }
    }
    Component.onCompleted: {
        ToastCenter.showSuccess(AppTexts.chinese ? "复制成功" : "Copy Success")
        ToastCenter.showPlainToast(AppTexts.chinese ? "请配置翻译服务后使用" : "Please configure the translation service to use")
    }
}
