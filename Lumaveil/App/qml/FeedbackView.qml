// The Feedback page: the product shell's feedback board with the application's colours for the current
// appearance, keeping room under its topics for the now-playing bar.
import QtQuick
import Tovrani.Core
import Tovrani.Product as Product
import Lumaveil.App

Product.FeedbackView {
    colors: Theme.isDark, FeedbackPageColors.colorList(Theme.isDark)
    bottomInset: FeedbackPageColors.bottomInset
}
