// The Feedback page: the product shell's feedback board with the application's colours for the current
// appearance, keeping room under its topics for the now-playing bar. The keyboard's focus scrolls into
// view on the page (clear of the bars at the bottom) and inside the card it opens.
import QtQuick
import Tovrani.Core
import Tovrani.Product as Product
import Lumaveil.UI
import Lumaveil.App

Product.FeedbackView {
    id: feedback
    colors: Theme.isDark, FeedbackPageColors.colorList(Theme.isDark)
    bottomInset: FeedbackPageColors.bottomInset

    FocusScroller {
        view: feedback.pageView
        // The page starts below the toolbar, itself below the title bar.
        bottomInset: Math.max(feedback.SafeArea.bottom, feedback.bottomInset)
    }
    FocusScroller {
        view: feedback.cardScrollView
    }
}
