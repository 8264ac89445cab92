#pragma once

// The environment settings one of our programs hands another: the author's tool and the
// packer to the player, the player to its children, a packed disc's launcher to the player.
// Named once here for every side that sets or reads them. Plain C++: the launcher, which
// uses no library, includes it too.
namespace SettingName {

// The disc's root folder in place of the player's own folder (the tool's preview).
inline constexpr char kRoot[] = "VORNELLE_ROOT";
// The skin's boxes and buttons outlined over the window when set and not "0" (preview --boxes).
inline constexpr char kBoxes[] = "VORNELLE_BOXES";
// A file holding the window's place "X,Y" between runs (preview --watch).
inline constexpr char kPlaceFile[] = "VORNELLE_PLACE_FILE";
// A file the player writes the file pages it has mapped into at its first frame, and then ends
// (the packer's start-up order).
inline constexpr char kStartTrace[] = "VORNELLE_START_TRACE";
// A file every pause of the window's event loop of 10 ms or more is appended to (measurements).
inline constexpr char kLoopGaps[] = "VORNELLE_LOOP_GAPS";
// The music decoder program and the metafile module in place of those beside the player.
inline constexpr char kDecoder[] = "VORNELLE_DECODER";
inline constexpr char kMetafile[] = "VORNELLE_METAFILE";
// The prefix a packed disc's launcher puts before the desktop's loader settings (LD_PRELOAD,
// LD_AUDIT), which the player gives back to what it starts.
inline constexpr char kDesktopPrefix[] = "VORNELLE_DESKTOP_";

} // namespace SettingName
