#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// What preview is asked to do.
struct TPreviewOptions
{
    QString Disc;    // the disc folder, absolute
    QString Label;   // the disc folder as the author named it, for the messages
    QString Player;  // the player to start
    QString Sources; // the sources folder the disc's content files are built from: watched with
                     // Watch; the findings are given at its lines (empty: at the content files)
    bool Watch = false;
    bool Boxes = false; // the player draws the boxes and buttons over its window
};

// Checks the disc and says what it found, then runs the player on it until the player ends.
// With Watch, every change to the sources or to a picture of the skin (after a burst of
// changes has settled) builds the content files again, checks the disc and says what it
// found, and starts the player anew where the author left its window; a build that fails is
// said and leaves the window as it was. What there is to say goes to say at once. Returns the
// exit status: the player's (0 or 1), or 1 when it could not be started.
int RunPreview(const TPreviewOptions &options, const std::function<void(const QByteArray &)> &say);
