/*
 * Two measuring aids, each switched on from the settings. One waits for the form's first frame,
 * writes the mapped file pages and ends the process at once. The other runs a precise 5 ms timer
 * and logs how much later than due each tick arrives.
 */
#include "app/Measurements.h"

#include "app/Unit1.h"
#include "system/MappedPages.h"

#include <QDateTime>
#include <QTimer>

#include <cstdlib>

namespace {
constexpr qint64 kHeartbeatMs = 5;
} // namespace

void EndWithStartTraceAtFirstFrame(TForm1 *form, const QString &file)
{
    QObject::connect(form, &TForm1::FirstFrameShown, [file] {
        QFile out(file);
        const bool written = out.open(QIODevice::WriteOnly) && out.write(MappedFilePages()) >= 0 && out.flush();
        // std::_Exit ends the process without destructors or atexit handlers; the status is 1 when
        // opening, writing or flushing fails.
        std::_Exit(written ? 0 : 1);
    });
}

TLoopGapLog::TLoopGapLog(const QString &file)
    : m_log(file)
{
    if (!m_log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    auto *heartbeat = new QTimer(this);
    heartbeat->setTimerType(Qt::PreciseTimer);
    heartbeat->setInterval(kHeartbeatMs);
    connect(heartbeat, &QTimer::timeout, this, &TLoopGapLog::beat);
    m_sinceStart.start();
    heartbeat->start();
}

void TLoopGapLog::beat()
{
    const qint64 now = m_sinceStart.elapsed();
    // The lateness beyond the expected interval: ticks at 100 and 120 ms give 20 − 5 = 15, which
    // is logged.
    if (const qint64 pause = now - m_lastBeat - kHeartbeatMs; pause >= 10)
        m_log.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + ' ' + QByteArray::number(pause) + '\n');
    m_lastBeat = now;
}
