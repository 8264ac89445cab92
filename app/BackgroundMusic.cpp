#include "app/BackgroundMusic.h"

#include "app/Guarded.h"
#include "audio/MediaPlayer.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTimer>

TBackgroundMusic::~TBackgroundMusic() = default;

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

void TBackgroundMusic::Begin()
{
    if (m_musicList.isEmpty())
        return;
    m_mp->Close();
    m_mp->SetFileName(m_musicList.at(int(QRandomGenerator::global()->bounded(quint32(m_musicList.size())))).Local());
    m_starting = true;
}

void TBackgroundMusic::FirstFrame()
{
    if (!m_starting || m_ahead)
        return;
    m_ahead = std::make_unique<TMusicAhead>(m_mp->FileName());
}

void TBackgroundMusic::dropOpening()
{
    m_ahead.reset();
    m_starting = false;
}

void TBackgroundMusic::Muzykuj(bool on)
{
    // The user's choice comes before the start-up's first track.
    dropOpening();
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
    m_mp->SetFileName(m_musicList.at(int(random.bounded(quint32(m_musicList.size())))).Local());
    // Opened off the window's thread, as the first track is; the tick plays it.
    m_starting = true;
    m_ahead = std::make_unique<TMusicAhead>(m_mp->FileName());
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
        if (m_starting) {
            if (!m_ahead || !m_ahead->Ready())
                return;
            const auto opened = qScopeGuard([this] { dropOpening(); });
            try {
                m_mp->Open(m_ahead.get());
                m_mp->Play();
            } catch (...) {
                // A track that cannot be opened leaves the music off, so it is reported once.
                m_mp->SetFileName(QString());
                throw;
            }
            return;
        }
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
