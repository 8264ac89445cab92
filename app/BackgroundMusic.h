#pragma once

#include "core/Paths.h"

#include <QList>
#include <QObject>

#include <memory>

class QTimer;
class TMediaPlayer;
class TMusicAhead;

// The main window's background music: the menu's tracks, the player MP that plays one drawn
// at random, and Timer1, whose tick starts another when a track has ended. The player's
// FileName is the music's state: empty means off.
class TBackgroundMusic final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBackgroundMusic)

public:
    // The player and the timer (named MP and Timer1, as the stored window names them) belong
    // to this, and this to the window; the timer ticks from the start.
    explicit TBackgroundMusic(QObject *window);
    ~TBackgroundMusic() override;

    const QList<TContentPath> &MusicList() const { return m_musicList; }
    void AddTrack(const TContentPath &path) { m_musicList.append(path); }
    bool On() const;

    // Switches the music on (a track drawn at random, closed and opened again, played from its
    // start) or off (stopped, the device kept). The track is opened off the window's thread and
    // played by the tick once open; one that cannot be opened leaves the music off, and the
    // tick raises EMCIDeviceError.
    void Muzykuj(bool on);
    // The start-up's music: draws the first track (the music is on from here); FirstFrame
    // begins opening it on a worker once the window's first frame is on the screen, so that
    // a start reads nothing of the music before it; the tick plays the track when its opening
    // is over, and the window never waits for it. What the opening met is raised by that
    // tick, as by Muzykuj.
    void Begin();
    void FirstFrame();
    // Whether a track is still being opened.
    bool Starting() const { return m_starting; }
    // What the music command does: on when it is off, off when it is on.
    void Switch();

    TMediaPlayer &MP() const { return *m_mp; }
    QTimer &Timer1() const { return *m_timer1; }

public slots:
    // The timer's tick: a track that has ended gives way to the next. An entry from Qt: an
    // error goes to the application's handler.
    void Timer1Timer();

private:
    TMediaPlayer *m_mp;
    QTimer *m_timer1;
    QList<TContentPath> m_musicList;
    void dropOpening();

    // A track's opening, while it lasts.
    std::unique_ptr<TMusicAhead> m_ahead;
    bool m_starting = false;
};
