/*
 * Polls the process's status in /proc until its mask of caught signals includes SIGTERM.
 */
#include "started_program.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QThread>

#include <csignal>

namespace {

bool handles_sigterm(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // The mask is hexadecimal with signal n at bit n - 1: SIGTERM is 15, so bit 14 (0x4000) is
    // tested.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

} // namespace

bool wait_for_sigterm_handler(const QProcess& process)
{
    for (int i = 0; i < 600 && process.state() == QProcess::Running; ++i) {
        if (handles_sigterm(process.processId()))
            return true;
        QThread::msleep(50);
    }
    return false;
}
