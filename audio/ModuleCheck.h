#pragma once

#include <QByteArray>
#include <QString>

// Tracker modules, and files no other reader claims (the mixer tries those as modules), are
// read by a module library that trusts the files it reads: a damaged one can crash it or
// make it loop for ever. Before the mixer is given such a file, a child process loads it and
// plays it for a while with the mixer's settings, so that a crash or a hang costs only that
// child and the file is refused.
struct TCheckedModule
{
    QByteArray Bytes;   // the file as it was checked, for the mixer to read from memory
    QByteArray Refused; // empty when the file may be played; else the text of the failed open
};

// frequency and channels are those of the opened output. The check runs on every opening.
TCheckedModule CheckModule(const QString &fileName, int frequency, int channels);
