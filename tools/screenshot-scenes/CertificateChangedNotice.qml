import QtQuick
import Velorin

// The notice as the popup layer shows it for a server at 192.168.1.20:4533.
Item {
    Component.onCompleted: PopupLayer.show("CertificateChangedNotice", {
        title: AppTexts.chinese ? "服务器证书已更改" : "Server certificate changed",
        message: (AppTexts.chinese
                  ? "%1 出示的证书与您信任的不同，连接已被拒绝。如果服务器没有更换证书，可能有人在截取连接。若要信任新证书，请重新登录该服务器。"
                  : "%1 presented a certificate other than the one you trusted, so the connection was refused. If the server's certificate was not renewed, someone may be intercepting the connection. To trust the new certificate, sign in to the server again.")
                 .arg("https://192.168.1.20:4533"),
        fingerprintLabel: AppTexts.chinese ? "新证书（SHA-256）：" : "New certificate (SHA-256):",
        fingerprint: "3A:9F:12:C4:77:0B:5E:81:D2:6C:4F:90:AB:13:E7:58:02:C9:6D:3B:F1:44:8A:2E:97:5C:0D:B6:21:7F:E3:A8"
    }, true)
}
