#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class TCheckContext;
class TProblems;
struct TMenuContent;
struct TMenuRec;

// The menu file: the tree its levels make, its items' targets and screenshots, its music.
class TMenuChecker final
{
public:
    // decodeMusic: music files are opened and decoded, not only looked for.
    TMenuChecker(TCheckContext &check, bool decodeMusic);

    void Run();

private:
    struct Seen; // what reading the menu reported, line by line

    // The first line, and the errors that stop the player's reading.
    void checkReading(const TMenuContent &menu, const Seen &seen, const QList<QByteArray> &lines, const QString &file);
    // The tree the levels make, and each item's fields.
    void checkItems(const TMenuContent &menu, const Seen &seen, const QString &file);
    void checkItemFields(const TMenuRec &rec, const QString &file, int line);
    void countMenu(const TMenuContent &menu);
    // Lines the player skips, the end line and what follows it.
    void checkListEnd(const Seen &seen, const QList<QByteArray> &lines, const QString &file);
    void checkScreenshot(const QByteArray &path, const QString &file, int line);
    void checkMusic(const QByteArray &path, const QString &file, int line);

    TCheckContext &m_c;
    TProblems &m_p;
    bool m_decodeMusic;
};
