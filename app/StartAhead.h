#pragma once

#include "pictures/PicturesAhead.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>

class TMusicAhead;

// The slow work of the start-up begun on worker threads before the steps that need it: made
// with the main window, it reads the disc's two content files for itself and queues the
// opening of the first track (drawn here: the start-up plays the one drawn) and the decoding
// of the skin's pictures, in the order the start-up uses them. Each step still reads, loads
// and opens as it always does, and is given what is ready here (Pictures, Music), taking it
// where it comes in the sequence with the error the work met; a file that reads otherwise
// than here just finds nothing ready. What no step took is dropped, and every worker waited
// for, when this goes.
class TStartAhead final
{
public:
    // rootDir: the disc's root, ending with '/'.
    explicit TStartAhead(const QString &rootDir);
    ~TStartAhead();
    TStartAhead(const TStartAhead &) = delete;
    TStartAhead &operator=(const TStartAhead &) = delete;

    // The first track's index in the menu's music list, drawn here; taken once.
    std::optional<int> TakeDrawnTrack() { return std::exchange(m_drawnTrack, std::nullopt); }
    // The opening of the drawn track, for the player's Open; null when none was begun.
    TMusicAhead *Music() { return m_music.get(); }
    // The skin's pictures being decoded, for their loading; null when none were queued.
    TPictureSource *Pictures() { return m_pictures ? &*m_pictures : nullptr; }

private:
    TWorkers m_workers;
    std::unique_ptr<TMusicAhead> m_music;
    std::optional<TPicturesAhead> m_pictures;
    std::optional<int> m_drawnTrack;
};
