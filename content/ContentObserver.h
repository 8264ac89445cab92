#pragma once

#include <QByteArray>

#include <cstdint>

class TTreeNode;

// Follows a content file as a reader takes it apart, line by line. Given to a reader, it also
// changes what an error does: the error is handed to Error and reading goes on (a field that
// does not convert counts as 0 or no, an item that the tree cannot place gets no node, and
// from then on no item is placed), so that a checker learns every problem of a file at once.
// Without one, a reader stops at the first error as the player does.
//
// Lines are counted from 1; fields from 1 after the marker, 0 when the error is not a
// field's.
class TContentObserver
{
public:
    // The kind of an error, one for each of the error classes a reader raises
    // (core/SysUtils.h), so that a checker tells them apart without reading their texts.
    enum class ErrorKind {
        Convert, // EConvertError: a field that is not a number or a yes/no value
        InOut,   // EInOutError: the number line that is not a number
        List,    // EListError: an item that the tree cannot place ("Invalid index")
    };

    virtual ~TContentObserver() = default;

    virtual void Error(int line, int field, ErrorKind kind, const QByteArray &message) = 0;

    // Menu file. An item line (its index among the items, its level as read, and the node
    // made for it: null when none was made); a music line; the end line; a line that is
    // neither and is skipped.
    virtual void MenuItem(int /*index*/, int /*line*/, uint16_t /*level*/, const TTreeNode * /*node*/) {}
    virtual void MenuMusic(int /*index*/, int /*line*/) {}
    virtual void MenuEnd(int /*line*/) {}
    virtual void MenuSkipped(int /*line*/, int /*marker*/) {}

    // Skin file. A button line, and the font line when there is one. A button's command
    // comes as written, before the player keeps only its low 8 bits.
    virtual void SkinButton(int /*index*/, int /*line*/) {}
    virtual void SkinCommand(int /*index*/, int /*line*/, int32_t /*code*/) {}
    virtual void SkinFonts(int /*line*/) {}
};
