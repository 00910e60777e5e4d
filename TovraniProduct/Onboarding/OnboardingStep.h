#pragma once
// The pages of the onboarding pager, as plain values declared in QML: an introduction (features), a
// highlight (artwork over a title and description), a custom page (headings over the caller's view) and a
// content page (the caller's view filling the page). A caller that wants other texts or an enabled button
// gives the pager new step values. Optional texts are unset while empty.
#include <QColor>
#include <QList>
#include <QObject>
#include <QQmlComponent>
#include <QQmlListProperty>
#include <QString>
#include <QUuid>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

namespace tovrani {

// One row of an introduction page: a symbol on a coloured disc beside a title and a description.
class OnboardingFeature : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUuid id READ id CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon NOTIFY changed)
    Q_PROPERTY(QString title MEMBER title NOTIFY changed)
    Q_PROPERTY(QString description MEMBER description NOTIFY changed)
    Q_PROPERTY(QColor color MEMBER color NOTIFY changed)

public:
    explicit OnboardingFeature(QObject* parent = nullptr) : QObject(parent), m_id(QUuid::createUuid()) {}

    QUuid id() const { return m_id; }

    QString icon;
    QString title;
    QString description;
    QColor color;

Q_SIGNALS:
    void changed();

private:
    QUuid m_id;
};

class OnboardingStep : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("OnboardingStep is the base of the four step kinds")
    Q_PROPERTY(Kind kind READ kind CONSTANT)

public:
    enum class Kind { Intro, Highlight, Custom, Content };
    Q_ENUM(Kind)

    virtual Kind kind() const = 0;

    // The button title a custom or content step asks for; empty for "Next".
    virtual QString primaryButtonTitle() const { return {}; }
    virtual bool isPrimaryButtonEnabled() const { return true; }
    virtual QString validationMessage() const { return {}; }

Q_SIGNALS:
    void changed();

protected:
    using QObject::QObject;
};

class OnboardingIntroStep : public OnboardingStep {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQmlListProperty<tovrani::OnboardingFeature> features READ featureList NOTIFY changed)
    Q_CLASSINFO("DefaultProperty", "features")

public:
    explicit OnboardingIntroStep(QObject* parent = nullptr) : OnboardingStep(parent) {}
    Kind kind() const override { return Kind::Intro; }

    QList<OnboardingFeature*> features;
    QQmlListProperty<OnboardingFeature> featureList() { return {this, &features}; }
};

class OnboardingHighlightStep : public OnboardingStep {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title MEMBER title NOTIFY changed)
    Q_PROPERTY(QString subtitle MEMBER subtitle NOTIFY changed)
    Q_PROPERTY(QString description MEMBER description NOTIFY changed)
    Q_PROPERTY(QString artworkSystemName MEMBER artworkSystemName NOTIFY changed)
    Q_PROPERTY(QVariantList artworkGradient MEMBER artworkGradient NOTIFY changed)
    // Built once per page; when set, the symbol and the video are not used.
    Q_PROPERTY(QQmlComponent* artworkView MEMBER artworkView NOTIFY changed)
    // A resource of the program's bundle, extension included.
    Q_PROPERTY(QString videoPath MEMBER videoPath NOTIFY changed)
    Q_PROPERTY(QString badge MEMBER badge NOTIFY changed)

public:
    explicit OnboardingHighlightStep(QObject* parent = nullptr) : OnboardingStep(parent) {}
    Kind kind() const override { return Kind::Highlight; }

    QString title;
    QString subtitle;
    QString description;
    QString artworkSystemName;
    QVariantList artworkGradient;
    QQmlComponent* artworkView = nullptr;
    QString videoPath;
    QString badge;
};

class OnboardingCustomStep : public OnboardingStep {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title MEMBER title NOTIFY changed)
    Q_PROPERTY(QString subtitle MEMBER subtitle NOTIFY changed)
    Q_PROPERTY(QString description MEMBER description NOTIFY changed)
    Q_PROPERTY(QQmlComponent* contentView MEMBER contentView NOTIFY changed)
    Q_PROPERTY(QString primaryButtonTitle MEMBER m_primaryButtonTitle NOTIFY changed)
    Q_PROPERTY(bool isPrimaryButtonEnabled MEMBER m_isPrimaryButtonEnabled NOTIFY changed)
    Q_PROPERTY(QString validationMessage MEMBER m_validationMessage NOTIFY changed)

public:
    explicit OnboardingCustomStep(QObject* parent = nullptr) : OnboardingStep(parent) {}
    Kind kind() const override { return Kind::Custom; }
    QString primaryButtonTitle() const override { return m_primaryButtonTitle; }
    bool isPrimaryButtonEnabled() const override { return m_isPrimaryButtonEnabled; }
    QString validationMessage() const override { return m_validationMessage; }

    QString title;
    QString subtitle;
    QString description;
    QQmlComponent* contentView = nullptr;

private:
    QString m_primaryButtonTitle;
    bool m_isPrimaryButtonEnabled = true;
    QString m_validationMessage;
};

class OnboardingContentStep : public OnboardingStep {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQmlComponent* contentView MEMBER contentView NOTIFY changed)
    Q_PROPERTY(QString primaryButtonTitle MEMBER m_primaryButtonTitle NOTIFY changed)
    Q_PROPERTY(bool isPrimaryButtonEnabled MEMBER m_isPrimaryButtonEnabled NOTIFY changed)
    Q_PROPERTY(QString validationMessage MEMBER m_validationMessage NOTIFY changed)
    // Keeps the message row's 16 points while no message shows, so the button does not jump.
    Q_PROPERTY(bool reservesValidationMessageSpace MEMBER reservesValidationMessageSpace NOTIFY changed)

public:
    explicit OnboardingContentStep(QObject* parent = nullptr) : OnboardingStep(parent) {}
    Kind kind() const override { return Kind::Content; }
    QString primaryButtonTitle() const override { return m_primaryButtonTitle; }
    bool isPrimaryButtonEnabled() const override { return m_isPrimaryButtonEnabled; }
    QString validationMessage() const override { return m_validationMessage; }

    QQmlComponent* contentView = nullptr;
    bool reservesValidationMessageSpace = false;

private:
    QString m_primaryButtonTitle;
    bool m_isPrimaryButtonEnabled = true;
    QString m_validationMessage;
};

} // namespace tovrani
