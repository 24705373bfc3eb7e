import QtQuick
import Velorin

// The option sheet with a chosen, a plain and a disabled option.
Item {
    readonly property bool zh: AppTexts.chinese
    Component {
        id: sheet
        FilterSection {
            title: zh ? "按年代筛选" : "Filter by Decade"
            options: [
                { label: zh ? "全部" : "All", icon: "category", mark: "check_circle", enabled: true },
                { label: "2020s", icon: "album", enabled: true },
                { label: "2010s", icon: "album", enabled: true },
                { label: zh ? "当前服务器不支持的选项" : "Not Served by This Server", icon: "album", enabled: false },
                { label: "<b>1990s</b>", icon: "album", enabled: true }
            ]
        }
    }
    Component.onCompleted: PopupLayer.show(sheet)
}
