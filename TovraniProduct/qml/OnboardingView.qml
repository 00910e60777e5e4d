import QtQuick
import Tovrani.Core
import Tovrani.Product

// The onboarding pager: every step a page as wide as the view, side by side in one strip that slides to
// the page on screen. Each page's button is the only way on; the last one's emits complete() at each press.
// Return or Enter that no control took presses the page's button. Only the page on screen (and, while the
// strip slides, the one it leaves) takes part in Tab; the focus moves onto each new page.
FocusScope {
    id: root
    objectName: "onboardingView"

    property string appName
    // The icon of introduction pages; none hides it.
    property url appIcon
    property list<OnboardingStep> steps
    property string completeButtonTitle
    property OnboardingViewConfiguration configuration: OnboardingViewConfiguration {}
    readonly property int currentPage: pagerModel.currentPage
    readonly property OnboardingPager pager: pagerModel

    signal complete()

    width: configuration.size.width
    height: configuration.size.height
    implicitWidth: configuration.size.width
    implicitHeight: configuration.size.height
    clip: true

    OnboardingPager {
        id: pagerModel
        steps: root.steps
        completeButtonTitle: root.completeButtonTitle
        configuration: root.configuration
        onComplete: root.complete()
        // A press from the keyboard (Return, or Space on a control with the keyboard's focus, which still
        // has it here) carries the visible focus onto the new page.
        onCurrentPageChanged: {
            const focused = root.Window.activeFocusItem
            Qt.callLater(root.focusPage, root.pressingFromKeyboard || (focused !== null && focused.visualFocus === true))
        }
    }

    Keys.onReturnPressed: event => root.pressDefault(event)
    Keys.onEnterPressed: event => root.pressDefault(event)
    Component.onCompleted: Qt.callLater(root.focusPage, false)

    property bool pressingFromKeyboard: false
    function pressDefault(event) {
        if (event.isAutoRepeat)
            return
        pressingFromKeyboard = true
        pagerModel.press(pagerModel.currentPage)
        pressingFromKeyboard = false
    }

    // Gives the focus, when the pager has it, to the first control of the page on screen.
    function focusPage(fromKeyboard) {
        const page = pages.itemAt(pagerModel.currentPage)
        if (!page)
            return
        let target = page.nextItemInFocusChain(true)
        let inside = false
        for (let item = target; item; item = item.parent) {
            if (item === page) {
                inside = true
                break
            }
        }
        if (!inside)
            return
        if (root.activeFocus)
            target.forceActiveFocus(fromKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }
    // The pager itself holds the focus (it has just been given it, or its control went with its page):
    // the page on screen takes it.
    // Checked again later: while the window gets its activation back the pager holds the focus for a moment
    // before the control that had it.
    onActiveFocusChanged: if (activeFocus) Qt.callLater(root.focusBarePage)
    function focusBarePage() {
        if (root.activeFocus && root.Window.activeFocusItem === root)
            root.focusPage(false)
    }

    // Pages stand at fixed places (a Row would close up the hidden ones).
    Item {
        id: strip
        objectName: "onboardingStrip"
        x: -pagerModel.currentPage * root.width
        width: pagerModel.stepCount * root.width
        height: root.height
        Behavior on x {
            NumberAnimation { id: slide; duration: root.configuration.pageAnimationDuration * 1000; easing.type: Easing.InOutQuad }
        }

        Repeater {
            id: pages
            model: pagerModel.stepCount
            delegate: Item {
                id: page
                required property int index
                readonly property OnboardingStep step: pagerModel.revision >= 0 ? pagerModel.steps[index] : null
                readonly property bool isCurrent: pagerModel.currentPage === index

                objectName: "onboardingPage" + index
                x: index * root.width
                width: root.width
                height: root.height
                visible: isCurrent || slide.running
                Onboarding.pageIsCurrent: isCurrent

                Loader {
                    anchors.fill: parent
                    anchors.topMargin: root.configuration.pagePaddingTop
                    anchors.leftMargin: root.configuration.pagePaddingLeading
                    anchors.bottomMargin: root.configuration.pagePaddingBottom
                    anchors.rightMargin: root.configuration.pagePaddingTrailing
                    sourceComponent: {
                        switch (page.step ? page.step.kind : -1) {
                        case OnboardingStep.Intro: return introPage
                        case OnboardingStep.Highlight: return highlightPage
                        case OnboardingStep.Custom: return customPage
                        case OnboardingStep.Content: return contentPage
                        }
                        return null
                    }
                }

                Component {
                    id: introPage
                    OnboardingIntroPage { pager: pagerModel; index: page.index; step: page.step; configuration: root.configuration; appName: root.appName; appIcon: root.appIcon }
                }
                Component {
                    id: highlightPage
                    OnboardingHighlightPage { pager: pagerModel; index: page.index; step: page.step; configuration: root.configuration }
                }
                Component {
                    id: customPage
                    OnboardingCustomPage { pager: pagerModel; index: page.index; step: page.step; configuration: root.configuration }
                }
                Component {
                    id: contentPage
                    OnboardingContentPage { pager: pagerModel; index: page.index; step: page.step; configuration: root.configuration }
                }
            }
        }
    }

    Row {
        objectName: "onboardingPageIndicator"
        visible: pagerModel.showsPageIndicator
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.configuration.pageIndicatorBottomPadding
        spacing: 7

        Repeater {
            model: pagerModel.stepCount
            delegate: Rectangle {
                required property int index
                readonly property bool isCurrent: pagerModel.currentPage === index
                width: isCurrent ? 16 : 6
                height: 6
                radius: 3
                color: Qt.rgba(Theme.labelColor.r, Theme.labelColor.g, Theme.labelColor.b, isCurrent ? 0.75 : 0.22)
                Behavior on width { NumberAnimation { duration: root.configuration.pageAnimationDuration * 1000; easing.type: Easing.InOutQuad } }
                Behavior on color { ColorAnimation { duration: root.configuration.pageAnimationDuration * 1000; easing.type: Easing.InOutQuad } }
            }
        }
    }
}
