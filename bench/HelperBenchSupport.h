#pragma once

// What the benchmarks that start the helper share: its ping request and another process's memory as
// /proc reports it.

#include "Platform/IPC/IpcFrame.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <utility>

// The helper's ping request carrying `text`.
inline QByteArray pingFrame(const QString& text)
{
    return platform::IpcFrame::encodeRequest(QStringLiteral("ping"), QStringLiteral("String"), QStringLiteral("String"),
        platform::PlistValue(plist_new_string(text.toUtf8().constData())));
}

// VmHWM and VmRSS of a process, in MB (0 where it is gone).
inline std::pair<double, double> residentMegabytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    double peak = 0;
    double now = 0;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 2 && fields[0] == "VmHWM:")
                peak = fields[1].toDouble() / 1024;
            if (fields.size() >= 2 && fields[0] == "VmRSS:")
                now = fields[1].toDouble() / 1024;
        }
    return {peak, now};
}
