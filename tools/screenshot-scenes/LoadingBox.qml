import QtQuick
import Velorin

// The loading overlay with running progress.
Item {
    Component.onCompleted: ToastCenter.showLoading("3/10", 0.3)
}
