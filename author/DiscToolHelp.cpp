/*
 * Holds the tool's help text, printed whole for "help", "--help", "-h", or a help option after any
 * command.
 */
#include "author/DiscToolParts.h"

// A raw string, so its backslashes (as in "Setup\setup.exe" and "\xHH") and its quotes are printed
// as written. It covers the disc layout, each command with its options and its exit status, the
// readable source format with a menu.txt and skin.txt side by side, the button command codes, the
// picture, music, colour and style rules, the environment variables the tool and player read, and
// two example sessions. Run appends it to out unchanged and returns 0. A change to a command's
// options or messages in DiscToolCommands.cpp has to be made here as well, since nothing ties the
// text to the code.
const char kDiscToolHelp[] = R"(Usage: vornelle-disc COMMAND [OPTIONS] ARGUMENTS

The disc author's tool for Vornelle 3. A disc is a folder: the player sits in its root,
beside the folder Dane, which holds the menu file Menu.vnlm, the skin file Skin.vnls and
the skin's pictures in Dane/Skin. The two content files are Windows-1250 text with marker
bytes; this tool turns them into readable UTF-8 sources and back, and checks a whole disc.

Commands:
  new DISC
        Makes a starting disc in DISC, a folder that does not exist yet or is empty
        (one that holds anything is refused; nothing is ever overwritten): the sample
        disc's skin with its @2x partners, the sources DISC/src/menu.txt and
        DISC/src/skin.txt with a comment on every field, an item that runs a script
        (with a screenshot, and a folder to copy), one that opens a document, a button
        for each command and one music track, built into DISC/Dane so that check finds
        nothing. Edit the sources, then build DISC/src DISC. (src/ need not go on the
        burned disc.)

  check [--json] [--no-music] [--sources SOURCES] DISC
        Reads DISC as the player does and reports every problem at once, each as
        "file:line: error: text" or "file:line: warning: text" on standard error.
        Errors break the disc or what the player shows: a content field that does not
        convert, levels that stop the menu ("Invalid index") or put items in the wrong
        place, a target, screenshot or music file that is missing or leaves the disc, a
        picture that does not decode, a mask of another size than the background, a
        button without the pictures it asks for, a button or box outside the window or
        wholly hidden by its outline (outside the rounded corners, or in the mask's
        cut-away), a button wholly under the tree or the description pane (drawn over
        the buttons), a mask black all over the window, a screenshot the viewer refuses, music that does not play, a content file written
        in UTF-8, a command code outside 0 to 255 (named as written, not as the player
        cuts it to 8 bits). Warnings work but are probably not meant: a name that matches
        only when letter case is ignored, pictures of one button in different sizes or
        of another size than the button, lines the player skips, a level jump, a line
        of a Windows-1250 file that looks like UTF-8, a target that is a Windows program
        (.exe, .bat, .cmd, .com, .msi, .scr, .pif), a font name that maps to no font the
        player brings, part of a button or box hidden by the window's outline or of a
        button under the tree or the pane (which corner or side, and how many pixels), a mask that looks inverted (the boxes and
        buttons mostly in its cut-away, or its edge all window and most of it cut away),
        two of the title, tree and description boxes over one another. The last line counts items, levels, buttons, tracks, pictures,
        bytes on disc, errors and warnings. --json prints one JSON document on standard
        output (disc, errors, warnings, problems: severity, file, line, column, message;
        summary: items, levels, buttons, tracks, pictures, bytes).
        --no-music only checks that the music files exist. Music is decoded without
        any sound (the audio library's silent driver).
        --sources SOURCES gives the findings in the content files at the lines of
        SOURCES/menu.txt and SOURCES/skin.txt that they were built from (the record's
        line); a source that no longer builds to its content file is said, and its
        file's findings stay at the content file. preview --watch does the same.
        Exit status 0 without errors (warnings allowed), 1 with errors.

  dump [--to FOLDER] [--force] DISC
        Writes DISC/Dane/Menu.vnlm and DISC/Dane/Skin.vnls as readable sources,
        menu.txt and skin.txt, into FOLDER (made when missing), or both to standard
        output without --to. Existing sources are not overwritten without --force.

  build SOURCES DISC
        Writes SOURCES/menu.txt and SOURCES/skin.txt (either or both) into DISC/Dane as
        Menu.vnlm and Skin.vnls, in Windows-1250, byte for byte what dump read. A
        character Windows-1250 cannot hold, an unknown record or field, or a missing
        field is an error at its line and column, and then nothing is written. Content
        the player would stop at (a level that is no number) is a warning at the
        field's line and column: it is written as it stands. Sources are UTF-8: one saved in
        Windows-1250 is said once; letters written apart from their accents are put
        together, with a warning. DISC is made when it does not exist.

  preview [--watch [--sources SOURCES]] [--boxes] DISC
        Checks DISC as check does (but for decoding the music) and prints what it found,
        then runs the player on DISC without copying it there, mistakes or not: the
        player is started with VORNELLE_ROOT=DISC (see below) and the tool waits until
        it ends (the player ends with the tool).
        --watch builds DISC from SOURCES (default: DISC/src) whenever menu.txt, skin.txt
        or a picture in DISC/Dane/Skin changes, once the files have been still for a
        moment (an editor saves in several steps): as build does, then it checks DISC,
        prints what it found and starts the player anew, its window where the author
        left the last one. A build that fails is printed, and the window stays as it
        was. Closing the window ends the tool.
        --boxes has the player draw over its window the title, tree and description
        boxes (yellow, named as in skin.txt) and every button's hit area (cyan, with
        its number n, as in n_A.bmp and in check's messages, and its command), and, when
        the window's outline comes from the mask (corner -1), that outline (pink). The
        window works as ever beneath them.

  pack [--player PATH] [--decoder PATH] [--metafile PATH] [--launcher PATH] [--icon PICTURE]
       [--iso OUT.iso [--uncompressed]] DISC
        Makes DISC start on any x86-64 Linux desktop, taking nothing of its own but the
        kernel, the X server and the sound server: DISC/vornelle becomes the launcher
        (default: vornelle-launcher beside the player), which reads ahead what a start
        needs and starts the player through the disc's own dynamic loader. Into
        DISC/.vornelle go the player (PATH, default: as preview finds it), its music
        decoder (default: vornelle-decode beside the player), its metafile module
        (default: vornelle-metafile.so beside the player, which draws WMF and EMF
        pictures), every shared library they load with the C library and its loader,
        Qt's X11 and picture plugins, Qt's Polish texts, the skin's fonts with a font
        configuration of their own, the C library's UTF-8 locale and, when the menu
        names a MIDI track, the sound font; see docs/disc-format.md.
        Also writes DISC/autorun.sh (the desktop's autostart for discs: starts vornelle,
        through the system's loader where it may not be executed) and
        DISC/.xdg-volume-info (the menu's title; as its icon PICTURE, or the middle of
        the background). On an X
        display it starts the packed player once to note what a start reads, which the
        image then holds first. Prints what it packed and the C library it brings.
        --iso writes an ISO 9660 image of DISC with Rock Ridge and Joliet (by xorriso),
        labelled from the title, its runtime (.vornelle) compressed in a form that
        Linux inflates as it reads it (zisofs), which halves what a start reads from a
        slow drive; --uncompressed writes it plain. The same disc gives the same
        image, byte for byte (what pack wrote gets the time SOURCE_DATE_EPOCH gives,
        else that of the disc's newest file), but for the start-up order noted on a
        display, which may differ by a few pages. Needs ldd, objdump, patchelf and, for --iso, xorriso.

  help [COMMAND], --help, -h   this text.   --version   the tool's version.

The readable sources (full reference: docs/disc-format.md):
  One record per line of the content file, in the file's order. A record is a keyword at
  the start of a line and its value; its fields follow on indented lines as a name and a
  value. Blank lines and lines starting with # are comments. A value is the rest of the
  line as written (backslashes are plain characters), or a quoted text "..." with the
  escapes \\ \" \t \r and \xHH (one byte of the content file).

  menu.txt                               skin.txt
    line-ends crlf                         line-ends crlf
    version 3.0                            window
    number 1                                   corner -1       (-1: outline from the mask)
    title My disc                              height 420
    item Programs                              width 640
        level 0                            tree-box           (also description-box,
        target BRAK                            top 78           title-box: lines 2 to 4)
        screenshot BRAK                        left 34
        description First line.                height 236
        description Second line.               width 262
    item Setup                             button Close       (button n's pictures are
        level 1                                top 22          Dane/Skin/n_A.bmp normal,
        target Setup\setup.exe                 left 586        n_B.bmp hover, n_C.bmp click)
        screenshot Shots\setup.jpg             height 28
    music Music\tune.ogg                       width 28
    end                                        transparent 1
                                               command 6
                                               hover 1
                                               click 1
                                               target BRAK
                                           fonts
                                               title-font Verdana   (and -size, -colour,
                                               ...                   -style; tree-..., 
                                                                     description-...,
                                                                     tree-background,
                                                                     description-background)

  Item fields: level (0 top, each child one more), target and screenshot (paths relative
  to the disc's root, or BRAK for none; may be left out, meaning BRAK), description (one
  per line, repeated). Paths use \ as the disc's original system did. Any line can also
  be written as: raw "bytes", and a record's line end as an indented line-end crlf|lf|none.

Commands of buttons: 0 nothing, 1 run the selected item's target, 2 show its screenshot,
  3 copy its folder to a disk, 4 open the disc's root, 5 open the button's target (a web
  link when it holds http:\\, else a file of the disc), 6 close, 7 about window,
  8 minimise, 9 music off/on.
Pictures: Dane/Skin/TLO.jpg background (its size should be the window's), TLO_Alpha.jpg
  mask for corner -1 (same size; pixels whose red, green and blue are each at most 100
  are cut away), button pictures as BMP, drawn with their bottom-left pixel's colour left
  out when transparent is 1. Screenshots: bmp, ico, wmf, emf, jpg, jpeg.
Music: any file the audio library plays: ogg, mp3, flac, wav, mid.
Colours: red + 256 * green + 65536 * blue. Style codes: 1 bold, 10 italic, 100 underline,
  1000 strike-out, added up.

Environment:
  VORNELLE_ROOT    read by the player: the disc's root folder in place of its own folder.
  VORNELLE_PLAYER  the player preview starts (default: vornelle beside this tool, then the
                   one it was built with).
  VORNELLE_BOXES   read by the player: 1 draws the boxes as preview --boxes does.
  VORNELLE_PLACE_FILE  read by the player: a file holding its window's place "X,Y", where
                   the window shows instead of in the middle of the desktop; the player
                   writes the place there whenever the window moves (preview --watch).

Exit status: 0 done, 1 problems found or the work failed, 2 wrong usage.

A first disc:
  vornelle-disc new mydisc                # mydisc/src/menu.txt, mydisc/src/skin.txt
  $EDITOR mydisc/src/menu.txt
  vornelle-disc build mydisc/src mydisc && vornelle-disc preview mydisc
  vornelle-disc preview --watch mydisc    # then edit and save: the window follows

A round trip:
  vornelle-disc dump mydisc --to src      # src/menu.txt, src/skin.txt
  $EDITOR src/menu.txt
  vornelle-disc build src mydisc
  vornelle-disc check mydisc && vornelle-disc preview mydisc
)";
