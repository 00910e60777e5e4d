/*
 * Mirrors a boolean property of another object as isPresented and writes false back to dismiss.
 * Changing the target or the name, or completing the item, runs bindFlag(), which drops the old
 * binding and looks the property up again. Each path ends in readFlag(), the one place that
 * updates m_isPresented and signals it.
 */
#include "TovraniProduct/Overlay/OverlayPresentation.h"

#include "TovraniFoundation/AppLogger.h"

namespace tovrani {

OverlayPresentation::OverlayPresentation(QQuickItem* parent) : QQuickItem(parent), m_model(false)
{
    connect(&m_model, &OverlayViewModel::dismissRequested, this, &OverlayPresentation::dismiss);
}

void OverlayPresentation::setTarget(QObject* target)
{
    if (m_target == target)
        return;
    m_target = target;
    bindFlag();
    Q_EMIT targetChanged();
}

void OverlayPresentation::setPropertyName(const QString& name)
{
    if (m_propertyName == name)
        return;
    m_propertyName = name;
    bindFlag();
    Q_EMIT propertyNameChanged();
}

void OverlayPresentation::componentComplete()
{
    QQuickItem::componentComplete();
    bindFlag();
}

void OverlayPresentation::bindFlag()
{
    // Removes both the notify and the destroyed connection, so the old target can no longer touch
    // the new binding.
    if (m_boundTarget)
        disconnect(m_boundTarget, nullptr, this, nullptr);
    m_boundTarget = nullptr;
    m_flag = QQmlProperty();
    // Target and name arrive one after the other; judge them once both are in.
    if (!isComponentComplete()) {
        // Nothing is bound yet, so this reads false and no overlay shows during setup.
        readFlag();
        return;
    }
    if (m_target && !m_propertyName.isEmpty()) {
        QQmlProperty flag(m_target, m_propertyName);
        // The type must be exactly bool; an int flag is refused and logged, not converted.
        if (flag.isValid() && flag.propertyMetaType() == QMetaType::fromType<bool>()) {
            m_flag = flag;
            m_boundTarget = m_target;
            // Connected by name, so readFlag() has to stay a declared slot.
            m_flag.connectNotifySignal(this, SLOT(readFlag()));
            connect(m_target, &QObject::destroyed, this, [this] {
                m_boundTarget = nullptr;
                m_flag = QQmlProperty();
                readFlag();
            });
        } else {
            logWarn(QStringLiteral("Overlay presenter: %1 has no boolean property \"%2\"")
                        .arg(QString::fromLatin1(m_target->metaObject()->className()), m_propertyName));
        }
    }
    readFlag();
}

void OverlayPresentation::readFlag()
{
    const bool isPresented = m_boundTarget && m_flag.read().toBool();
    if (m_isPresented == isPresented)
        return;
    m_isPresented = isPresented;
    Q_EMIT isPresentedChanged();
}

void OverlayPresentation::dismiss()
{
    if (!m_isPresented)
        return;
    if (!m_flag.write(false))
        logWarn(QStringLiteral("Overlay presenter: could not set \"%1\" to false").arg(m_propertyName));
    // Covers properties without a notify signal. If the notification already ran readFlag(), this
    // finds no difference and emits nothing; after a failed write the overlay stays presented.
    readFlag();
}

} // namespace tovrani
