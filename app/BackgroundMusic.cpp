#include "app/BackgroundMusic.h"

#include "app/Guarded.h"
#include "app/StartAhead.h"
#include "audio/MediaPlayer.h"

#include <QRandomGenerator>
#include <QTimer>

TBackgroundMusic::TBackgroundMusic(QObject *window)
    : QObject(window)
    , m_mp(new TMediaPlayer(this))
    , m_timer1(new QTimer(this))
{
    m_mp->setObjectName(QStringLiteral("MP"));
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(33);
    connect(m_timer1, &QTimer::timeout, this, &TBackgroundMusic::Timer1Timer);
    m_timer1->start();
}

bool TBackgroundMusic::On() const
{
    return !m_mp->FileName().isEmpty();
}

void TBackgroundMusic::Muzykuj(bool on, TStartAhead *ahead)
{
    QRandomGenerator &random = *QRandomGenerator::global();
    if (!on) {
        if (m_mp->IsOpen())
            m_mp->Stop();
        m_mp->SetFileName(QString());
        return;
    }
    if (m_musicList.isEmpty())
        return;
    m_mp->Close();
    const int drawn = (ahead ? ahead->TakeDrawnTrack() : std::nullopt).value_or(-1);
    const int i = drawn >= 0 && drawn < m_musicList.size() ? drawn : int(random.bounded(quint32(m_musicList.size())));
    m_mp->SetFileName(m_musicList.at(i).Local());
    try {
        m_mp->Open(ahead ? ahead->Music() : nullptr);
        m_mp->Play();
    } catch (...) {
        // A track that cannot be opened leaves the music off, so it is reported once.
        m_mp->SetFileName(QString());
        throw;
    }
}

void TBackgroundMusic::Switch()
{
    Muzykuj(!On());
}

void TBackgroundMusic::Timer1Timer()
{
    Guarded([this] {
        if (m_musicList.isEmpty() || !On())
            return;
        bool ended = false;
        try {
            ended = m_mp->Position() == m_mp->Length();
        } catch (...) {
            // The track failed while it played (its decoder went wrong, and the player has
            // closed it): reported once, and the music is off, as for a track that cannot be
            // opened.
            m_mp->SetFileName(QString());
            throw;
        }
        if (ended)
            Muzykuj(true);
    });
}
