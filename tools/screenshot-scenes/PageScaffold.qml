import QtQuick
import Velorin

// A page with a title, a command bar and an empty list with its footer.
PageScaffold {
    anchors.fill: parent
    title: AppTexts.chinese ? "全部音乐" : "All Songs"
    commandBarItems: [
        { icon: "check_circle", label: AppTexts.chinese ? "多选" : "Select", action: function() {} },
        { icon: "info", label: AppTexts.chinese ? "详情" : "Details" }
    ]
    EmptyView { anchors.centerIn: parent }
    LoadMoreIndicator {
        anchors.bottom: parent.bottom
        addBottomSpace: false
        loading: true
    }
}
