import QtQuick
import Velorin

// The three notification styles stacked, and a plain toast.
Item {
    Component.onCompleted: {
        ToastCenter.showWarning(AppTexts.chinese ? "重新登录中..." : "Re-logging in...")
        ToastCenter.showError("")
        ToastCenter.showSuccess(AppTexts.chinese ? "保存成功" : "Save Success")
        ToastCenter.showPlainToast(AppTexts.chinese ? "请配置翻译服务后使用" : "Please configure the translation service to use")
    }
}
