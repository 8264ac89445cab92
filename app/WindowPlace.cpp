/*
 * Keeps the main window's top-left corner in a small text file between runs. KeepWindowPlace
 * attaches a keeper that filters the window's events and rewrites the file as "X,Y" on each move
 * while the window is visible. KeptWindowPlace reads the file back and accepts the place only if
 * it parses and lies on a present screen. The keeper remembers the last place it wrote, so a move
 * to that same place does not touch the disk again.
 */
#include "app/WindowPlace.h"

#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>
#include <QWidget>

std::optional<QPoint> ParseWindowPlace(const QByteArray &text)
{
    // Example: " 12, -40\n" trims to "12, -40" and splits into two parts, giving QPoint(12, -40);
    // "1,2,3" has three parts and gives nothing.
    const QList<QByteArray> parts = text.trimmed().split(',');
    if (parts.size() != 2)
        return std::nullopt;
    bool okX = false;
    bool okY = false;
    const int x = parts[0].trimmed().toInt(&okX);
    const int y = parts[1].trimmed().toInt(&okY);
    if (!okX || !okY)
        return std::nullopt;
    return QPoint(x, y);
}

std::optional<QPoint> KeptWindowPlace(const QString &file)
{
    if (file.isEmpty())
        return std::nullopt;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 64 bytes are read, enough for two int values, a comma and a line end.
    const std::optional<QPoint> place = ParseWindowPlace(f.read(64));
    // A place off every screen (a screen since unplugged) would leave the window unreachable.
    if (!place || !QGuiApplication::screenAt(*place))
        return std::nullopt;
    return place;
}

TWindowPlaceKeeper::TWindowPlaceKeeper(QWidget *window, QString file)
    : QObject(window)
    , m_window(window)
    , m_file(std::move(file))
{
    window->installEventFilter(this);
}

bool TWindowPlaceKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Move && m_window->isVisible()) {
        const QPoint place = m_window->pos();
        if (!m_any || place != m_written) {
            // Replaced whole: a player ended in the middle of a write leaves the last place.
            QSaveFile out(m_file);
            const QByteArray text = QByteArray::number(place.x()) + ',' + QByteArray::number(place.y()) + '\n';
            if (out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit()) {
                m_written = place;
                m_any = true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void KeepWindowPlace(QWidget *window, const QString &file)
{
    if (!file.isEmpty())
        new TWindowPlaceKeeper(window, file);
}
