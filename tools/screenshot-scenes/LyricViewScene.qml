import QtQuick
import Velorin

// The now-playing lyric view with a translated lyric and its menu open.
Rectangle {
    anchors.fill: parent
    color: "#202124"
    function findNamed(node, name) {
        if (!node)
            return null
        if (node.objectName === name)
            return node
        const kids = node.data || []
        for (let i = 0; i < kids.length; ++i) {
            const hit = findNamed(kids[i], name)
            if (hit)
                return hit
        }
        return null
    }
    LyricLines {
        id: sample
        mainText: "[00:01.000]Morning tide is rising\n[00:04.000]Over the grey stones\n[00:07.000]Into the harbour light"
        translationText: AppTexts.chinese ? "[00:01.000]晨潮渐涨\n[00:04.000]漫过灰色的石头\n[00:07.000]涌进港湾的灯光"
                                          : "[00:01.000]晨潮渐涨\n[00:04.000]漫过灰色的石头\n[00:07.000]涌进港湾的灯光"
        position: 4500
    }
    LyricView {
        id: view
        anchors.fill: parent
        anchors.margins: 40
        lines: sample
    }
    Component.onCompleted: Qt.callLater(() => { const menu = findNamed(view, "lyricMenu"); if (menu) menu.open() })
}
