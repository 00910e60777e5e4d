#pragma once
// What the onboarding pager decides: the page on screen (0 at creation, up by one per press of a page's
// button, never down), each page's button title and enabled state, which validation message shows, and
// the artwork of a highlight page. OnboardingView.qml only lays the pages out.
#include "TovraniProduct/Onboarding/OnboardingStep.h"
#include "TovraniProduct/Onboarding/OnboardingViewConfiguration.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlListProperty>
#include <QQuickItem>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

namespace tovrani {

class OnboardingPager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQmlListProperty<tovrani::OnboardingStep> steps READ stepList NOTIFY stepsChanged)
    Q_PROPERTY(int stepCount READ stepCount NOTIFY stepsChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(QString completeButtonTitle READ completeButtonTitle WRITE setCompleteButtonTitle NOTIFY stepsChanged)
    Q_PROPERTY(tovrani::OnboardingViewConfiguration* configuration READ configuration WRITE setConfiguration NOTIFY stepsChanged)
    Q_PROPERTY(bool showsPageIndicator READ showsPageIndicator NOTIFY stepsChanged)
    // Rises with every change of the steps or their values: bindings over the functions below name it.
    Q_PROPERTY(int revision READ revision NOTIFY stepsChanged)

public:
    enum class Artwork { None, Video, View, Gradient };
    Q_ENUM(Artwork)

    explicit OnboardingPager(QObject* parent = nullptr);

    QQmlListProperty<OnboardingStep> stepList();
    QList<OnboardingStep*> steps() const;
    void setSteps(const QList<OnboardingStep*>& steps);
    int stepCount() const { return int(m_steps.size()); }
    int currentPage() const { return m_currentPage; }
    QString completeButtonTitle() const { return m_completeButtonTitle; }
    void setCompleteButtonTitle(const QString& title);
    OnboardingViewConfiguration* configuration() const { return m_configuration; }
    void setConfiguration(OnboardingViewConfiguration* configuration);
    // Only with at least two steps and the configuration asking for it.
    bool showsPageIndicator() const;
    int revision() const { return m_revision; }

    Q_INVOKABLE bool isLast(int index) const { return index == stepCount() - 1; }
    Q_INVOKABLE bool isCurrent(int index) const { return index == m_currentPage; }
    // The completion title on the last page, else the step's own title, else "Next".
    Q_INVOKABLE QString buttonTitle(int index) const;
    Q_INVOKABLE bool isButtonEnabled(int index) const;
    // A step's message shows only while its button is disabled.
    Q_INVOKABLE bool showsValidationMessage(int index) const;
    // A content page's message row: there while its message shows or while its space is reserved.
    Q_INVOKABLE bool hasMessageRow(int index) const;
    // The row's text: the message, or a single space without one.
    Q_INVOKABLE QString messageRowText(int index) const;
    // A highlight page's artwork: its video when the bundle has that resource, else its view, else the
    // gradient tile.
    Q_INVOKABLE tovrani::OnboardingPager::Artwork artwork(int index) const;
    Q_INVOKABLE QUrl videoUrl(int index) const;

    // The button of page `index`: the last one completes (each press again), any other one moves on.
    Q_INVOKABLE void press(int index);

Q_SIGNALS:
    void stepsChanged();
    void currentPageChanged();
    void complete();

private:
    OnboardingStep* step(int index) const;
    void stepsDidChange();
    static void appendStep(QQmlListProperty<OnboardingStep>* list, OnboardingStep* step);
    static qsizetype countSteps(QQmlListProperty<OnboardingStep>* list);
    static OnboardingStep* stepAt(QQmlListProperty<OnboardingStep>* list, qsizetype index);
    static void clearSteps(QQmlListProperty<OnboardingStep>* list);

    QList<QPointer<OnboardingStep>> m_steps;
    QList<QMetaObject::Connection> m_stepConnections;
    int m_currentPage = 0;
    QString m_completeButtonTitle;
    QPointer<OnboardingViewConfiguration> m_configuration;
    int m_revision = 0;
};

// `Onboarding.pageIsCurrent`: whether the pager page holding an item is the one on screen. The pager sets
// it on each page; any item below reads the nearest page's value, and true outside a pager.
class Onboarding : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(tovrani::Onboarding)
    QML_UNCREATABLE("Onboarding is an attached type")
    Q_PROPERTY(bool pageIsCurrent READ pageIsCurrent WRITE setPageIsCurrent NOTIFY pageIsCurrentChanged)

public:
    explicit Onboarding(QObject* attachee);
    static Onboarding* qmlAttachedProperties(QObject* object);

    bool pageIsCurrent() const;
    void setPageIsCurrent(bool isCurrent);

Q_SIGNALS:
    void pageIsCurrentChanged();

private:
    void watchAncestors();

    QPointer<QQuickItem> m_item;
    bool m_isSet = false;
    bool m_value = true;
    QList<QMetaObject::Connection> m_watches;
};

} // namespace tovrani
