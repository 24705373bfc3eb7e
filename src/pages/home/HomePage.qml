import QtQuick
import Velorin

// Route "/" on the desktop: the suggestion sections under the "Refresh" command.
Item {
    id: page
    objectName: "homePage"
    // A home model of its own (tests); none: the app-wide one.
    property QtObject model: null

    HomePageController {
        id: homeController
        model: page.model
    }

    PageScaffold {
        anchors.fill: parent
        title: homeController.title
        commandBarItems: [{
            objectName: "homeRefresh",
            icon: "refresh",
            label: homeController.refreshText,
            action: homeController.loading ? undefined : function() { homeController.refresh() }
        }]

        DiscoverView {
            anchors.fill: parent
            controller: homeController
        }
    }
}
