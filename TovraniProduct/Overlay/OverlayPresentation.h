#pragma once

// What OverlayPresenter.qml presents by: the boolean property `property` of `target` (a view model's
// flag, a page's property) says whether the overlay shows, and dismiss() writes false back into it.
// The card's model has no close button: the content dismisses through the presenter.

#include "TovraniFoundation/OverlayViewModel.h"

#include <QPointer>
#include <QQmlProperty>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tovrani {

class OverlayPresentation : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(QString property READ propertyName WRITE setPropertyName NOTIFY propertyNameChanged)
    Q_PROPERTY(bool isPresented READ isPresented NOTIFY isPresentedChanged)
    Q_PROPERTY(QObject* model READ model CONSTANT)

public:
    explicit OverlayPresentation(QQuickItem* parent = nullptr);

    QObject* target() const { return m_target; }
    void setTarget(QObject* target);
    QString propertyName() const { return m_propertyName; }
    void setPropertyName(const QString& name);
    bool isPresented() const { return m_isPresented; }
    OverlayViewModel* model() { return &m_model; }

    // Sets the flag to false; nothing when it is false already.
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void targetChanged();
    void propertyNameChanged();
    void isPresentedChanged();

protected:
    void componentComplete() override;

private Q_SLOTS:
    void readFlag();

private:
    void bindFlag();

    QPointer<QObject> m_target;
    QString m_propertyName;
    // The property read, and its object while it lives.
    QQmlProperty m_flag;
    QPointer<QObject> m_boundTarget;
    bool m_isPresented = false;
    OverlayViewModel m_model;
};

} // namespace tovrani
