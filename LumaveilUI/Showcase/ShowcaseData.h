#pragma once
// The showcase for QML: the sample content (its pictures filled in once the thumbnail index, scanned off
// the main thread, is ready), picture URLs served by the image provider "lumaveilshowcase" over the
// bounded image cache, and the card scale from the page width.
#include "LumaveilUI/Showcase/ShowcaseContent.h"

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace lumaveil::showcase {

class ShowcaseData : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Showcase)
    QML_SINGLETON
    Q_PROPERTY(QVariantList heroItems READ heroItems NOTIFY contentChanged)
    Q_PROPERTY(QVariantList collections READ collections NOTIFY contentChanged)
    Q_PROPERTY(QVariantList blocks READ blocks NOTIFY contentChanged)
    Q_PROPERTY(QVariantMap utilitySection READ utilitySection NOTIFY contentChanged)
    Q_PROPERTY(bool indexReady READ indexReady NOTIFY contentChanged)

public:
    // Installs the image provider on the engine that asks first.
    static ShowcaseData* create(QQmlEngine* engine, QJSEngine*);
    static ShowcaseData& shared();
    // Tests: scan these roots instead of the user's folders (before first use).
    static void setRootsForTesting(const QStringList& roots);

    QVariantList heroItems() const;
    QVariantList collections() const;
    QVariantList blocks() const;
    QVariantMap utilitySection() const;
    bool indexReady() const { return m_indexReady; }
    const QHash<QString, QString>& index() const { return m_index; }

    // The scan's result: the tiles get their pictures.
    void setIndexFromScan(QHash<QString, QString> index);

    // "image://lumaveilshowcase/…" for a local file; empty for none.
    Q_INVOKABLE QString imageSource(const QString& path) const;
    Q_INVOKABLE double cardScale(double pageWidth) const;
    Q_INVOKABLE double heroCardScale(double pageWidth) const;

Q_SIGNALS:
    void contentChanged();

private:
    explicit ShowcaseData(bool scan);

    SampleContent m_content;
    QHash<QString, QString> m_index;
    bool m_indexReady = false;
};

} // namespace lumaveil::showcase
