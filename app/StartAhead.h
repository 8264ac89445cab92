#pragma once

#include "pictures/PicturesAhead.h"

#include <QString>

#include <memory>
#include <optional>

// The slow work of the start-up begun on worker threads before the steps that need it: made
// with the main window, it reads the disc's two content files for itself and queues the
// decoding of the skin's pictures, in the order the start-up uses them (none when the menu
// is missing, which ends the start-up). Each step still reads and loads as it always does,
// and is given what is ready here (Pictures), taking it where it comes in the sequence with
// the error the work met; a file that reads otherwise than here just finds nothing ready.
// What no step took is dropped, and every worker waited for, when this goes. The music is
// not among it: its first track is opened once the window is shown (TBackgroundMusic::Begin).
class TStartAhead final
{
public:
    // rootDir: the disc's root, ending with '/'.
    explicit TStartAhead(const QString &rootDir);
    ~TStartAhead();
    TStartAhead(const TStartAhead &) = delete;
    TStartAhead &operator=(const TStartAhead &) = delete;

    // The skin's pictures being decoded, for their loading; null when none were queued.
    TPictureSource *Pictures() { return m_pictures ? &*m_pictures : nullptr; }

private:
    TWorkers m_workers;
    std::optional<TPicturesAhead> m_pictures;
};
