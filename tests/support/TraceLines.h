// A trace written with --trace, read back as its lines: time, event, detail.
#pragma once

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace tracelines {

struct TraceLine {
    double ms = -1;  // -1: the line has no time, or not three fields
    QString what;
    QString detail;
};

inline QList<TraceLine> readTrace(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<TraceLine> lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split('\t');
        bool number = false;
        const double ms = fields.value(0).toDouble(&number);
        lines.append({number && fields.size() == 3 ? ms : -1, fields.value(1), fields.value(2)});
    }
    return lines;
}

// "what detail" per event, times left out.
inline QStringList eventsOf(const QList<TraceLine>& lines)
{
    QStringList events;
    for (const TraceLine& line : lines)
        events << line.what + ' ' + line.detail;
    return events;
}

// The commands the trace says were sent, in their order ("mI", "mV", ...).
inline QStringList sentCommands(const QList<TraceLine>& lines)
{
    QStringList sent;
    for (const TraceLine& line : lines) {
        if (line.what == "send")
            sent << line.detail.mid(1, line.detail.size() - 2);
    }
    return sent;
}

// The detail of the last line of event `what`; empty when there is none.
inline QString lastDetail(const QList<TraceLine>& lines, const QString& what)
{
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (line->what == what)
            return line->detail;
    return {};
}

}  // namespace tracelines
