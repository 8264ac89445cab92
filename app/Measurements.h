#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>

class QString;
class TForm1;

// What the player notes for measurements only, asked through its settings.

// The author's tool notes what a start reads before the first frame, to lay the disc out in
// that order: the player writes the file pages it has mapped by then into the file and ends
// there, with status 0 when they were written.
void EndWithStartTraceAtFirstFrame(TForm1 *form, const QString &file);

// For measurements of the window's responsiveness: every pause of the event loop of 10 ms or
// more, appended to a file as "<end of the pause, ms since the epoch> <pause in ms>", for as
// long as the object lives. Nothing when the file cannot be opened.
class TLoopGapLog final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TLoopGapLog)

public:
    explicit TLoopGapLog(const QString &file);

private:
    void beat();

    QFile m_log;
    QElapsedTimer m_sinceStart;
    qint64 m_lastBeat = 0;
};
