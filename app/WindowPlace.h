#pragma once

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QString>

#include <optional>

class QWidget;

// Where the main window stands between runs of the player: the author's tool, while it
// previews a disc it rebuilds, restarts the player and wants the new window where the author
// left the old one. The player's settings name a file holding "X,Y" (the window's top-left on
// the desktop): read at the first showing in place of centring, written whenever the window
// moves.

// The place a file's text holds: two integers "X,Y", spaces and a line end allowed around
// them; nothing for anything else.
std::optional<QPoint> ParseWindowPlace(const QByteArray &text);

// The place kept in the file, when one is named, holds a place and that place lies on a screen.
std::optional<QPoint> KeptWindowPlace(const QString &file);

// Writes the window's place into the file at every move, for as long as the window lives.
class TWindowPlaceKeeper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TWindowPlaceKeeper)

public:
    // Belongs to window.
    TWindowPlaceKeeper(QWidget *window, QString file);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QString m_file;
    QPoint m_written;
    bool m_any = false;
};

// A keeper for the window when a file is named; nothing otherwise.
void KeepWindowPlace(QWidget *window, const QString &file);
