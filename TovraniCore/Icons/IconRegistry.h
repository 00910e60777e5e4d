#pragma once

// System symbol names ("chevron.left", "play.fill", …) to the SVGs in share/lumaveil/icons/.

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tovrani {

class IconRegistry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The registry over a folder of "<symbol name>.svg" files.
    explicit IconRegistry(QString directory, QObject* parent = nullptr);

    // The process's registry over the installed (or build-tree) icon folder.
    static IconRegistry* shared();
    static IconRegistry* create(QQmlEngine*, QJSEngine*);
    // share/lumaveil/icons beside the program's bin/ or libexec/lumaveil/ folder.
    static QString installedDirectory();

    QString directory() const { return m_directory; }
    // The SVG of a symbol: its own file, else the filled or plain twin ("heart" ↔ "heart.fill"); an
    // empty URL (logged once per name) for an unknown symbol.
    Q_INVOKABLE QUrl url(const QString& systemName) const;
    Q_INVOKABLE bool contains(const QString& systemName) const;
    QStringList names() const;

private:
    QString filePath(const QString& systemName) const;

    QString m_directory;
};

} // namespace tovrani
