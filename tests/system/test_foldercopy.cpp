/*
 * Puts the folder copy through hostile situations and checks both what it did and what it
 * reported. Each hostile_data row carries a setup that builds a TScene under a temporary folder: a
 * source tree, a destination, and whatever stands in the way, such as links, pipes, earlier
 * copies, mounts, conflict answers or callbacks run during the copy. hostile takes byte-level
 * snapshots, runs TFolderCopy with a TRecorder that answers from the scene and fires its
 * callbacks, then compares snapshots, counts and paths with the row. Rows whose mounts are refused
 * are skipped. The remaining tests check shown names, error words and failure sentences directly.
 */
#include "ContentBytes.h"
#include "LowerTestMain.h"

#include "system/FolderCopy.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <cstring>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kSource = "Gra Źółć ąę";
// "Łódź" in the discs' code page: not UTF-8.
const QByteArray kAnsiName = "\xa3\xf3\x64\x9f.txt";

// Creates each prefix of the path in turn and accepts ones that already exist. For example "/a/b"
// splits into "", "a" and "b"; the empty first part is passed over, then "/a" and "/a/b" are made.
// It returns false at the first other mkdir failure.
bool makePath(const QByteArray &path)
{
    QByteArray part;
    for (const QByteArray &name : path.split('/')) {
        part += name;
        if (!part.isEmpty() && ::mkdir(part.constData(), 0755) != 0 && errno != EEXIST)
            return false;
        part += '/';
    }
    return true;
}

// QVERIFY2 returns only from this helper, so a failure here marks the test failed while the caller
// carries on; hostile checks for that after setup.
void folder(const QByteArray &path)
{
    QVERIFY2(makePath(path), path.constData());
}

// Parent folders are made first. O_NOFOLLOW keeps the write from going through a link at the last
// path component.
void write(const QByteArray &path, const QByteArray &bytes, mode_t mode = 0644)
{
    folder(path.left(path.lastIndexOf('/')));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, mode);
    QVERIFY2(fd >= 0, path.constData());
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    // open's mode is trimmed by the umask, so fchmod sets the exact bits the permission rows start
    // from, including setuid, setgid and sticky.
    QCOMPARE(::fchmod(fd, mode), 0);
    // An old date, so that a copy that does not keep it shows.
    const struct timespec times[2] = {{1000000000, 0}, {1000000000 + bytes.size(), 0}};
    QCOMPARE(::futimens(fd, times), 0);
    ::close(fd);
}

// The link target is stored as given, relative or absolute, and it need not exist.
void symlinkTo(const QByteArray &target, const QByteArray &path)
{
    folder(path.left(path.lastIndexOf('/')));
    QCOMPARE(::symlink(target.constData(), path.constData()), 0);
}

// O_NOFOLLOW makes a link read as "<missing>" instead of its target's content. O_NONBLOCK keeps
// the open of a pipe from waiting for a writer. A read error ends the loop, and the bytes read so
// far are returned.
QByteArray read(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return "<missing>";
    QByteArray bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

// Every entry under a folder by its bytes, links not followed: type, mode, modification time
// and, for files, a hash of the content; for links, where they point.
using TSnapshot = QMap<QByteArray, QByteArray>;

// Recurses depth first, keying each entry by its path relative to root, joined with '/' and built
// from raw d_name bytes. lstat records links as links. A root that cannot be opened adds nothing,
// so a Target that does not exist yet gives an empty snapshot.
void walk(const QByteArray &root, const QByteArray &rel, TSnapshot &entries)
{
    const QByteArray folder = rel.isEmpty() ? root : root + '/' + rel;
    DIR *d = ::opendir(folder.constData());
    if (!d)
        return;
    while (const dirent *e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray r = rel.isEmpty() ? name : rel + '/' + name;
        struct stat st {};
        if (::lstat((root + '/' + r).constData(), &st) != 0)
            continue;
        // The mode comes first, in octal; hostile parses it back with base 8 to find regular
        // files.
        QByteArray v = QByteArray::number(st.st_mode, 8) + ' ';
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            // readlink does not terminate the target, so only n bytes are kept; a failed call
            // leaves the target empty.
            const ssize_t n = ::readlink((root + '/' + r).constData(), target, sizeof target);
            v += "-> " + QByteArray(target, int(std::max<ssize_t>(n, 0)));
        } else {
            // Folders carry their modification time as well, so adding or removing an entry inside
            // a folder also shows as a change to the folder.
            v += QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_mtim.tv_nsec));
            if (S_ISREG(st.st_mode))
                v += ' ' + QCryptographicHash::hash(read(root + '/' + r), QCryptographicHash::Sha256).toHex();
        }
        entries[r] = v;
        if (S_ISDIR(st.st_mode))
            walk(root, r, entries);
    }
    ::closedir(d);
}

// QMap keeps its keys sorted, so two snapshots compare equal only when every entry matches.
TSnapshot snapshot(const QByteArray &root)
{
    TSnapshot entries;
    walk(root, {}, entries);
    return entries;
}

// The entries outside a folder: the folder itself and all in it left out.
TSnapshot outside(const TSnapshot &all, const QByteArray &folder)
{
    TSnapshot rest;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        // The '/' in the prefix test keeps a sibling such as "cele" when the folder is "cel".
        if (it.key() != folder && !it.key().startsWith(folder + '/'))
            rest.insert(it.key(), it.value());
    }
    return rest;
}

// Removes entries by name relative to a folder descriptor, so names that are not UTF-8 work and
// links are never followed. Opening with O_NOFOLLOW | O_DIRECTORY fails for links and files, which
// are then unlinked directly. Errors are ignored.
void removeTree(int at, const QByteArray &name)
{
    const int fd = ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd >= 0) {
        // fdopendir takes over fd, and closedir then closes it; fd is closed by hand only when
        // fdopendir fails.
        if (DIR *d = ::fdopendir(fd)) {
            // Names are gathered before anything is removed, so the folder does not change while
            // readdir walks it.
            QByteArrayList names;
            while (const dirent *e = ::readdir(d)) {
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    names << e->d_name;
            }
            for (const QByteArray &inner : names)
                removeTree(::dirfd(d), inner);
            ::closedir(d);
        } else {
            ::close(fd);
        }
        ::unlinkat(at, name.constData(), AT_REMOVEDIR);
    } else {
        ::unlinkat(at, name.constData(), 0);
    }
}

bool isLink(const QByteArray &path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// TScene is forward-declared because TSetup and TCheck name it before its definition. A TSetup
// returns a reason to skip the row, or an empty string to run it.
struct TScene;
using TSetup = std::function<QString(TScene &)>;
using TCheck = std::function<void(const TScene &, const TCopyResult &)>;

// One hostile situation: everything lies under World; mounts made for it go at its end.
struct TScene {
    QByteArray World;
    QByteArray Source;      // the folder copied
    QByteArray Destination; // the folder chosen
    QByteArray Target;      // where the copy goes: Destination / the source's name
    // TRecorder hands these answers out in order, one per conflict question, and records every
    // question it is asked in Asked.
    QList<TCopyConflict> Answers;
    QList<TCopyExisting> Asked;
    // TRecorder calls these after each finished file and on each progress report. They get the
    // copy so they can query it or cancel it.
    std::function<void(TFolderCopy &, TScene &)> AfterFile;
    std::function<void(TFolderCopy &, TScene &)> OnProgress;
    // What the test itself changes in the source while the copy runs.
    std::function<void(TSnapshot &)> SourceChange;
    // The mount points that succeeded, in the order they were mounted.
    QList<QByteArray> Mounts;

    ~TScene()
    {
        // Mounts are detached in reverse order, so one made inside an earlier one goes first;
        // MNT_DETACH lets a busy mount go too. Unmounting before removal means removeTree works on
        // World's own folders rather than on what a bind shows there.
        for (auto it = Mounts.crbegin(); it != Mounts.crend(); ++it)
            ::umount2(it->constData(), MNT_DETACH);
        // By bytes: names that are not UTF-8 are beyond QDir.
        if (!World.isEmpty())
            removeTree(AT_FDCWD, World);
    }

    // Mounts a file system (or binds a folder); a refusal becomes the reason to skip.
    QString Mount(const QByteArray &what, const QByteArray &where, const char *type, unsigned long flags,
                  const char *options = nullptr)
    {
        if (!makePath(where))
            return QStringLiteral("cannot create %1").arg(QString::fromUtf8(where));
        // where is recorded only after mount succeeds, so the destructor detaches only what this
        // scene mounted.
        if (::mount(what.constData(), where.constData(), type, flags, options) != 0)
            return QStringLiteral("mount refused (%1): these cases need root in a mount-capable session")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        Mounts << where;
        return {};
    }
    QString ReadOnlyBind(const QByteArray &folder)
    {
        // A bind becomes read-only only through a second, remount call on the same point, because
        // the first bind ignores MS_RDONLY. If that remount fails, the bind stays in Mounts and is
        // still detached later.
        QString why = Mount(folder, folder, nullptr, MS_BIND);
        if (why.isEmpty() && ::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            why = QStringLiteral("read-only remount refused");
        return why;
    }
};

// Passes the copy's listener calls on to the scene. It holds references to both, so it must not
// outlive either.
class TRecorder final : public TCopyListener
{
public:
    TRecorder(TScene &scene, TFolderCopy &copy)
        : m_scene(scene)
        , m_copy(copy)
    {
    }
    TCopyConflict Conflict(const TCopyExisting &existing) override
    {
        m_scene.Asked << existing;
        // Once the answers run out, it cancels. An unexpected question therefore stops the copy,
        // and an expected question that never came leaves an answer behind for hostile to catch.
        return m_scene.Answers.isEmpty() ? TCopyConflict::Cancel : m_scene.Answers.takeFirst();
    }
    void Progress() override
    {
        if (m_scene.OnProgress)
            m_scene.OnProgress(m_copy, m_scene);
    }
    void FileDone() override
    {
        if (m_scene.AfterFile)
            m_scene.AfterFile(m_copy, m_scene);
    }

private:
    TScene &m_scene;
    TFolderCopy &m_copy;
};

// The usual source: nested and empty folders, a file of a few MB, Polish names. In the order
// of the copy: .ukryty, Dane/a/b/c/głęboko.dat, Dane/duży plik.bin, czytaj mnie.txt, pusty.txt.
void makeTree(TScene &s)
{
    // The source folder is named kSource, with Polish letters. Target is where a copy of it lands.
    s.Source = s.World + "/plyta/" + kSource;
    s.Destination = s.World + "/cel";
    s.Target = s.Destination + '/' + kSource;
    write(s.Source + "/czytaj mnie.txt", "Zażółć gęślą jaźń\r\n");
    // This file is 3 MiB plus 17 bytes, far more than the 256k tmpfs of the full-disk rows can
    // hold.
    write(s.Source + "/Dane/duży plik.bin", ContentBytes::Garbage(3 * 1024 * 1024 + 17, 7));
    write(s.Source + "/Dane/a/b/c/głęboko.dat", ContentBytes::Garbage(4096, 9));
    write(s.Source + "/.ukryty", "hidden");
    write(s.Source + "/pusty.txt", QByteArray());
    folder(s.Source + "/Pusty folder");
    folder(s.Source + "/Dane/a/pusty");
    folder(s.Destination);
    // A private 0600 file next to the source and destination, for destination links to point at;
    // the world snapshot shows that it stays untouched.
    folder(s.World + "/prywatne");
    write(s.World + "/prywatne/hasla.txt", "tajne", 0600);
}

// The five regular files that makeTree writes, in copy order; the empty folders are not counted as
// files.
const QByteArrayList kAllFiles = {".ukryty", "Dane/a/b/c/głęboko.dat", "Dane/duży plik.bin", "czytaj mnie.txt",
                                  "pusty.txt"};

int outcome(TCopyOutcome o)
{
    return int(o);
}

} // namespace

// std::function types need these declarations to be used as QTest columns.
Q_DECLARE_METATYPE(TSetup)
Q_DECLARE_METATYPE(TCheck)

class TestFolderCopy : public QObject
{
    Q_OBJECT

private slots:
    void hostile_data();
    void hostile();

    void shownNames();
    void causesInWords();
    void sentences_data();
    void sentences();
};

void TestFolderCopy::hostile_data()
{
    QTest::addColumn<TSetup>("setup");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("copied");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<QByteArrayList>("arrived"); // under the target, equal to the source's
    QTest::addColumn<QByteArrayList>("absent");  // under the target
    QTest::addColumn<TCheck>("check");

    // The rows store outcomes as int; outcome() does the conversion.
    const int done = outcome(TCopyOutcome::Done);
    const int failed = outcome(TCopyOutcome::Failed);
    const int cancelled = outcome(TCopyOutcome::Cancelled);
    const int refused = outcome(TCopyOutcome::Refused);
    const TCheck none = [](const TScene &, const TCopyResult &) {};
    const QString intoItself = QStringLiteral("do niego samego ani do jego podfolderu");

    // The outside link, the inside link and the pipe are the three entries left out; only the five
    // regular files are copied.
    QTest::newRow("whole tree; links and pipes of the source left out")
        << TSetup([](TScene &s) {
               makeTree(s);
               symlinkTo("/etc/hostname", s.Source + "/na zewnątrz");
               symlinkTo("czytaj mnie.txt", s.Source + "/wewnątrz");
               ::mkfifo((s.Source + "/potok").constData(), 0644);
               return QString();
           })
        << done << QString() << 5 << 0 << kAllFiles << QByteArrayList{"na zewnątrz", "wewnątrz", "potok"}
        << TCheck([](const TScene &, const TCopyResult &r) {
               QCOMPARE(r.LeftOut, 3);
               QCOMPARE(r.FilesTotal, 5);
           });

    // Four more files join the five, making 9. The two names starting with 'a' must arrive as two
    // separate files, with their bytes kept as they are.
    QTest::newRow("names that are not UTF-8, and names that decode alike")
        << TSetup([](TScene &s) {
               makeTree(s);
               write(s.Source + '/' + kAnsiName, "ansi");
               write(s.Source + "/a\xff", "pierwszy");
               write(s.Source + "/a\xef\xbf\xbd", "drugi");
               write(s.Source + "/\xe6wiczenia/\xb9\x9c.dat", "w folderze");
               return QString();
           })
        << done << QString() << 9 << 0
        << kAllFiles + QByteArrayList{kAnsiName, "a\xff", "a\xef\xbf\xbd", "\xe6wiczenia/\xb9\x9c.dat"}
        << QByteArrayList() << none;

    // instaluj (06755) arrives as 0755, lepki (01644) as 0644, and the 0444 file as 0644.
    QTest::newRow("setuid, setgid and sticky stay behind; read-only arrives writable")
        << TSetup([](TScene &s) {
               makeTree(s);
               write(s.Source + "/instaluj", "#!/bin/sh\n", 06755);
               write(s.Source + "/lepki", "x", 01644);
               write(s.Source + "/tylko odczyt", "r", 0444);
               return QString();
           })
        << done << QString() << 8 << 0 << kAllFiles + QByteArrayList{"instaluj", "lepki", "tylko odczyt"}
        << QByteArrayList()
        << TCheck([](const TScene &s, const TCopyResult &) {
               struct stat st {};
               QCOMPARE(::lstat((s.Target + "/instaluj").constData(), &st), 0);
               QCOMPARE(st.st_mode & 07777, mode_t(0755));
               QCOMPARE(::lstat((s.Target + "/lepki").constData(), &st), 0);
               QCOMPARE(st.st_mode & 07777, mode_t(0644));
               QCOMPARE(::lstat((s.Target + "/tylko odczyt").constData(), &st), 0);
               QCOMPARE(st.st_mode & 07777, mode_t(0644));
           });

    QTest::newRow("a file of an earlier copy: Zastąp")
        << TSetup([](TScene &s) {
               makeTree(s);
               write(s.Target + "/czytaj mnie.txt", "stary");
               s.Answers = {TCopyConflict::Replace};
               return QString();
           })
        << done << QString() << 5 << 0 << kAllFiles << QByteArrayList()
        << TCheck([](const TScene &s, const TCopyResult &) {
               QCOMPARE(s.Asked.size(), 1);
               QCOMPARE(int(s.Asked[0].What), int(TCopyExisting::Kind::File));
               QVERIFY(s.Asked[0].Shown.endsWith(QStringLiteral("/cel/Gra Źółć ąę/czytaj mnie.txt")));
           });

    QTest::newRow("a file of an earlier copy: Pomiń")
        << TSetup([](TScene &s) {
               makeTree(s);
               write(s.Target + "/czytaj mnie.txt", "stary");
               s.Answers = {TCopyConflict::Skip};
               return QString();
           })
        << done << QString() << 4 << 1 << QByteArrayList{".ukryty", "Dane/duży plik.bin", "pusty.txt"}
        << QByteArrayList()
        << TCheck([](const TScene &s, const TCopyResult &) {
               QCOMPARE(read(s.Target + "/czytaj mnie.txt"), QByteArray("stary"));
           });

    // In copy order, .ukryty, głęboko.dat and duży plik.bin are done before the question about
    // czytaj mnie.txt, so 3 files are copied and pusty.txt is never started.
    QTest::newRow("a file of an earlier copy: Anuluj")
        << TSetup([](TScene &s) {
               makeTree(s);
               write(s.Target + "/czytaj mnie.txt", "stary");
               s.Answers = {TCopyConflict::Cancel};
               return QString();
           })
        << cancelled << QString() << 3 << 0 << QByteArrayList{".ukryty", "Dane/duży plik.bin"}
        << QByteArrayList{"pusty.txt"}
        << TCheck([](const TScene &s, const TCopyResult &) {
               QCOMPARE(read(s.Target + "/czytaj mnie.txt"), QByteArray("stary"));
           });

    // Three files conflict here, and the single ReplaceAll answer must cover all three.
    QTest::newRow("an earlier copy: Zastąp wszystkie asks once")
        << TSetup([](TScene &s) {
               makeTree(s);
               write(s.Target + "/.ukryty", "stary 1");
               write(s.Target + "/Dane/duży plik.bin", "stary 2");
               write(s.Target + "/pusty.txt", "stary 3");
               s.Answers = {TCopyConflict::ReplaceAll};
               return QString();
           })
        << done << QString() << 5 << 0 << kAllFiles << QByteArrayList()
        << TCheck([](const TScene &s, const TCopyResult &) { QCOMPARE(s.Asked.size(), 1); });

    QTest::newRow("an earlier copy: Pomiń wszystkie asks once")
        << TSetup([](TScene &s) {
               makeTree(s);
               write(s.Target + "/.ukryty", "stary 1");
               write(s.Target + "/Dane/duży plik.bin", "stary 2");
               write(s.Target + "/pusty.txt", "stary 3");
               s.Answers = {TCopyConflict::SkipAll};
               return QString();
           })
        << done << QString() << 2 << 3 << QByteArrayList{"czytaj mnie.txt", "Dane/a/b/c/głęboko.dat"}
        << QByteArrayList()
        << TCheck([](const TScene &s, const TCopyResult &) {
               QCOMPARE(s.Asked.size(), 1);
               QCOMPARE(read(s.Target + "/Dane/duży plik.bin"), QByteArray("stary 2"));
           });

    // While the big file is being copied, OnProgress puts a foreign file at its target name, once,
    // and only if nothing is there yet. The copy must then ask instead of overwriting it.
    QTest::newRow("a file takes the name while the copy writes it: asked then, Zastąp")
        << TSetup([](TScene &s) {
               makeTree(s);
               s.OnProgress = [](TFolderCopy &copy, TScene &scene) {
                   const QByteArray there = scene.Target + "/Dane/duży plik.bin";
                   struct stat st {};
                   if (copy.Current().endsWith(QStringLiteral("duży plik.bin")) && ::lstat(there.constData(), &st) != 0)
                       write(there, "obcy");
               };
               s.Answers = {TCopyConflict::Replace};
               return QString();
           })
        << done << QString() << 5 << 0 << kAllFiles << QByteArrayList()
        << TCheck([](const TScene &s, const TCopyResult &) {
               QCOMPARE(s.Asked.size(), 1);
               QCOMPARE(int(s.Asked[0].What), int(TCopyExisting::Kind::File));
               QVERIFY(s.Asked[0].Shown.endsWith(QStringLiteral("/Dane/duży plik.bin")));
           });

    // Zastąp must replace the link itself; the world snapshot shows that the private file it
    // points to is unchanged.
    QTest::newRow("a link at the destination to a private file: Zastąp replaces the link")
        << TSetup([](TScene &s) {
               makeTree(s);
               symlinkTo(s.World + "/prywatne/hasla.txt", s.Target + "/czytaj mnie.txt");
               s.Answers = {TCopyConflict::Replace};
               return QString();
           })
        << done << QString() << 5 << 0 << kAllFiles << QByteArrayList()
        << TCheck([](const TScene &s, const TCopyResult &) {
               QCOMPARE(s.Asked.size(), 1);
               QCOMPARE(int(s.Asked[0].What), int(TCopyExisting::Kind::Link));
               QVERIFY(s.Asked[0].LinkShown.endsWith(QStringLiteral("/prywatne/hasla.txt")));
               QVERIFY(!isLink(s.Target + "/czytaj mnie.txt"));
           });

    // Both links point into the source, so writing through them would change the source and fail
    // the source comparison.
    QTest::newRow("a link at the destination into the source: Zastąp")
        << TSetup([](TScene &s) {
               makeTree(s);
               symlinkTo(s.Source + "/pusty.txt", s.Target + "/czytaj mnie.txt");
               symlinkTo(s.Source + "/czytaj mnie.txt", s.Target + "/pusty.txt");
               s.Answers = {TCopyConflict::ReplaceAll};
               return QString();
           })
        << done << QString() << 5 << 0 << kAllFiles << QByteArrayList()
        << TCheck([](const TScene &s, const TCopyResult &) {
               QCOMPARE(s.Asked.size(), 1);
               QVERIFY(!isLink(s.Target + "/pusty.txt"));
           });

    QTest::newRow("a link at the destination: Pomiń keeps it")
        << TSetup([](TScene &s) {
               makeTree(s);
               symlinkTo(s.World + "/prywatne/hasla.txt", s.Target + "/czytaj mnie.txt");
               s.Answers = {TCopyConflict::Skip};
               return QString();
           })
        << done << QString() << 4 << 1 << QByteArrayList{"pusty.txt"} << QByteArrayList()
        << TCheck([](const TScene &s, const TCopyResult &) {
               QVERIFY(isLink(s.Target + "/czytaj mnie.txt"));
           });

    // A pipe in the way is reported as Other, with its kind in words, and replacing it must not
    // wait on the pipe.
    QTest::newRow("a pipe at the destination: Zastąp does not block on it")
        << TSetup([](TScene &s) {
               makeTree(s);
               folder(s.Target);
               ::mkfifo((s.Target + "/czytaj mnie.txt").constData(), 0644);
               s.Answers = {TCopyConflict::Replace};
               return QString();
           })
        << done << QString() << 5 << 0 << kAllFiles << QByteArrayList()
        << TCheck([](const TScene &s, const TCopyResult &) {
               QCOMPARE(s.Asked.size(), 1);
               QCOMPARE(int(s.Asked[0].What), int(TCopyExisting::Kind::Other));
               QCOMPARE(s.Asked[0].KindShown, QStringLiteral("potok nazwany"));
           });

    // The link sits where Dane goes. .ukryty comes first and is copied, then the copy stops with a
    // failure that names the link.
    QTest::newRow("a link at the destination where a folder goes")
        << TSetup([](TScene &s) {
               makeTree(s);
               symlinkTo(s.World + "/prywatne", s.Target + "/Dane");
               return QString();
           })
        << failed << QStringLiteral("dowiązanie symboliczne") << 1 << 0 << QByteArrayList{".ukryty"}
        << QByteArrayList() << none;

    QTest::newRow("the destination is the source")
        << TSetup([](TScene &s) {
               makeTree(s);
               s.Destination = s.Source;
               s.Target = s.Source + '/' + kSource;
               return QString();
           })
        << refused << intoItself << 0 << 0 << QByteArrayList() << QByteArrayList() << none;

    QTest::newRow("the destination lies in the source")
        << TSetup([](TScene &s) {
               makeTree(s);
               s.Destination = s.Source + "/Dane/a";
               s.Target = s.Destination + '/' + kSource;
               return QString();
           })
        << refused << intoItself << 0 << 0 << QByteArrayList() << QByteArrayList() << none;

    // With the parent as the destination, the target is the source folder itself.
    QTest::newRow("the destination is the source's parent")
        << TSetup([](TScene &s) {
               makeTree(s);
               s.Destination = s.World + "/plyta";
               s.Target = s.Source;
               return QString();
           })
        << refused << intoItself << 0 << 0 << QByteArrayList() << QByteArrayList() << none;

    // Target plyta/Instal holds the source Instal/Instal, so copying there would write into the
    // source; setup.ini must not appear in Target.
    QTest::newRow("the destination is the source's grandparent: Instal/Instal holding Instal")
        << TSetup([](TScene &s) {
               s.Source = s.World + "/plyta/Instal/Instal";
               s.Destination = s.World + "/plyta";
               s.Target = s.World + "/plyta/Instal";
               write(s.Source + "/setup.ini", "[setup]\r\n");
               write(s.Source + "/Instal/dane.cab", ContentBytes::Garbage(1000, 3));
               write(s.World + "/plyta/Instal/autorun.inf", "[autorun]\r\n");
               return QString();
           })
        << refused << intoItself << 0 << 0 << QByteArrayList() << QByteArrayList{"setup.ini"} << none;

    // montaz is a bind of source/Dane, so its path lies outside the source while its folder is
    // inside it. The refusal cannot rest on comparing path strings.
    QTest::newRow("the destination is a bind mount of a source folder")
        << TSetup([](TScene &s) {
               makeTree(s);
               s.Destination = s.World + "/montaz";
               s.Target = s.Destination + '/' + kSource;
               return s.Mount(s.Source + "/Dane", s.Destination, nullptr, MS_BIND);
           })
        << refused << intoItself << 0 << 0 << QByteArrayList() << QByteArrayList() << none;

    // Dane/a in an earlier copy shows the source through a bind, so copying into Target would
    // write into the source.
    QTest::newRow("an earlier copy holds a bind mount of the source")
        << TSetup([](TScene &s) {
               makeTree(s);
               folder(s.Target + "/Dane/a");
               return s.Mount(s.Source, s.Target + "/Dane/a", nullptr, MS_BIND);
           })
        << refused << intoItself << 0 << 0 << QByteArrayList() << QByteArrayList() << none;

    // skrot is a link to source/Dane, so the destination reached through it lies in the source.
    QTest::newRow("the destination's path goes through a link into the source")
        << TSetup([](TScene &s) {
               makeTree(s);
               symlinkTo(s.Source + "/Dane", s.World + "/skrot");
               s.Destination = s.World + "/skrot/a";
               s.Target = s.Destination + '/' + kSource;
               return QString();
           })
        << refused << intoItself << 0 << 0 << QByteArrayList() << QByteArrayList() << none;

    // The 256k tmpfs takes .ukryty and głęboko.dat, then the 3 MiB file fails, and no part of it
    // may be left.
    QTest::newRow("a full disk")
        << TSetup([](TScene &s) {
               makeTree(s);
               return s.Mount("tmpfs", s.Destination, "tmpfs", 0, "size=256k");
           })
        << failed << QStringLiteral("/Dane/duży plik.bin\": brak miejsca na dysku") << 2 << 0
        << QByteArrayList{".ukryty", "Dane/a/b/c/głęboko.dat"} << QByteArrayList{"Dane/duży plik.bin"} << none;

    // Replacing a file with one that does not fit must leave the old content in place.
    QTest::newRow("a full disk while replacing keeps the old file")
        << TSetup([](TScene &s) {
               makeTree(s);
               const QString why = s.Mount("tmpfs", s.Destination, "tmpfs", 0, "size=256k");
               write(s.Target + "/Dane/duży plik.bin", "stary");
               s.Answers = {TCopyConflict::Replace};
               return why;
           })
        << failed << QStringLiteral("brak miejsca na dysku") << 2 << 0 << QByteArrayList{".ukryty"}
        << QByteArrayList()
        << TCheck([](const TScene &s, const TCopyResult &) {
               QCOMPARE(read(s.Target + "/Dane/duży plik.bin"), QByteArray("stary"));
           });

    // The empty entry in absent means that Target itself must not exist.
    QTest::newRow("a read-only disk")
        << TSetup([](TScene &s) {
               makeTree(s);
               return s.Mount("tmpfs", s.Destination, "tmpfs", MS_RDONLY, "size=256k");
           })
        << failed << QStringLiteral("dysk jest tylko do odczytu") << 0 << 0 << QByteArrayList()
        << QByteArrayList{""} << none;

    // Dane in the earlier copy is a read-only bind. .ukryty is copied, then the copy stops at
    // Dane, before czytaj mnie.txt.
    QTest::newRow("a read-only folder in an earlier copy")
        << TSetup([](TScene &s) {
               makeTree(s);
               folder(s.Target + "/Dane");
               return s.ReadOnlyBind(s.Target + "/Dane");
           })
        << failed << QStringLiteral("dysk jest tylko do odczytu") << 1 << 0 << QByteArrayList{".ukryty"}
        << QByteArrayList{"Dane/a", "czytaj mnie.txt"} << none;

    // After the first finished file, the source loses czytaj mnie.txt, and SourceChange drops it
    // from the expected source snapshot too. .ukryty, głęboko.dat and duży plik.bin are copied
    // before the copy fails on the missing file.
    QTest::newRow("a source file vanishes during the copy")
        << TSetup([](TScene &s) {
               makeTree(s);
               s.AfterFile = [](TFolderCopy &copy, TScene &scene) {
                   if (copy.FilesDone() == 1)
                       ::unlink((scene.Source + "/czytaj mnie.txt").constData());
               };
               s.SourceChange = [](TSnapshot &source) { source.remove("czytaj mnie.txt"); };
               return QString();
           })
        << failed << QStringLiteral("czytaj mnie.txt\": nie ma takiego pliku") << 3 << 0
        << QByteArrayList{".ukryty", "Dane/duży plik.bin"} << QByteArrayList{"czytaj mnie.txt", "pusty.txt"}
        << none;

    // Cancel is called from the progress callback while the big file is being written; the part
    // already written must not remain.
    QTest::newRow("cancel in the middle of a file")
        << TSetup([](TScene &s) {
               makeTree(s);
               s.OnProgress = [](TFolderCopy &copy, TScene &) {
                   if (copy.Current().endsWith(QStringLiteral("duży plik.bin")))
                       copy.Cancel();
               };
               return QString();
           })
        << cancelled << QString() << 2 << 0 << QByteArrayList{".ukryty", "Dane/a/b/c/głęboko.dat"}
        << QByteArrayList{"Dane/duży plik.bin", "czytaj mnie.txt"} << none;
}

void TestFolderCopy::hostile()
{
    QFETCH(TSetup, setup);
    QFETCH(int, outcome);
    QFETCH(QString, cause);
    QFETCH(int, copied);
    QFETCH(int, skipped);
    QFETCH(QByteArrayList, arrived);
    QFETCH(QByteArrayList, absent);
    QFETCH(TCheck, check);

    // scene is declared after dir, so its destructor runs first: it detaches the mounts and
    // removes World before QTemporaryDir removes its folder.
    QTemporaryDir dir;
    TScene scene;
    // encodeName turns the path into bytes, and everything under World is then handled as bytes.
    scene.World = QFile::encodeName(dir.path()) + "/w";
    folder(scene.World);
    const QString skip = setup(scene);
    // A failed check inside a helper returns only from that helper, so a failure during setup is
    // caught here.
    if (QTest::currentTestFailed())
        return;
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));

    // Kept mutable so that SourceChange can remove what the row deletes on purpose.
    TSnapshot source = snapshot(scene.Source);
    const TSnapshot world = snapshot(scene.World);
    // World plus '/' is cut off, so ".../w/cel" gives "cel".
    const QByteArray destinationRel = scene.Destination.mid(scene.World.size() + 1);
    const TSnapshot destination = snapshot(scene.Destination);
    // This snapshot is empty when Target does not exist yet.
    const TSnapshot targetBefore = snapshot(scene.Target);

    TFolderCopy copy(scene.Source, scene.Destination);
    TRecorder recorder(scene, copy);
    // Run works through the copy, calling back into recorder as it goes, and returns the result at
    // the end.
    const TCopyResult result = copy.Run(recorder);

    // The source is as it was, and nothing outside the destination changed.
    if (scene.SourceChange)
        scene.SourceChange(source);
    QCOMPARE(snapshot(scene.Source), source);
    // (A source that the test changes on purpose is compared above, not here.)
    const QByteArray sourceRel = scene.SourceChange ? scene.Source.mid(scene.World.size() + 1) : QByteArray("\n");
    // Everything in World outside the destination, and outside a source changed on purpose, must
    // be unchanged: private files, link targets and mount points.
    QCOMPARE(outside(outside(snapshot(scene.World), destinationRel), sourceRel),
             outside(outside(world, destinationRel), sourceRel));
    // A refused copy must not touch the destination at all.
    if (outcome == int(TCopyOutcome::Refused))
        QCOMPARE(snapshot(scene.Destination), destination);

    // What is reported is what happened.
    QCOMPARE(int(result.Outcome), outcome);
    // An empty cause is contained in any error, so the next line ties an empty cause to an empty
    // error.
    QVERIFY2(result.Error.contains(cause), qPrintable(result.Error));
    QCOMPARE(result.Error.isEmpty(), cause.isEmpty());
    QCOMPARE(result.FilesCopied, copied);
    QCOMPARE(result.FilesSkipped, skipped);
    QCOMPARE(result.Target, QFile::decodeName(scene.Target));
    // An answer left untaken means the copy never asked a question the row expected.
    QVERIFY2(scene.Answers.isEmpty(), "a question that was expected was not asked");
    // Each arrived file must be a real file, not a link, with the source's content and the same
    // modification time in whole seconds.
    for (const QByteArray &rel : arrived) {
        const QByteArray from = scene.Source + '/' + rel;
        const QByteArray to = scene.Target + '/' + rel;
        QVERIFY2(!isLink(to), to.constData());
        QCOMPARE(read(to), read(from));
        struct stat a {}, b {};
        QCOMPARE(::lstat(from.constData(), &a), 0);
        QCOMPARE(::lstat(to.constData(), &b), 0);
        QCOMPARE(b.st_mtim.tv_sec, a.st_mtim.tv_sec);
    }
    for (const QByteArray &rel : absent) {
        struct stat st {};
        // An empty rel checks Target itself.
        QVERIFY2(::lstat((scene.Target + (rel.isEmpty() ? "" : "/" + rel)).constData(), &st) != 0, rel.constData());
    }
    // Every file that is new or changed under the target is a whole copy of its source, and
    // they are as many as reported; no temporary file is left.
    qint64 whole = 0;
    // Counts the regular files whose entry is new or differs from before. In the Pomiń row the
    // skipped file keeps its old entry and is not counted, so the count is 4; a file that replaces
    // a link has a changed entry and is counted. Each counted file must equal its source, and the
    // count must equal FilesCopied.
    const TSnapshot after = snapshot(scene.Target);
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // Names containing ".vnl-" would be leftover temporary files.
        QVERIFY2(!it.key().contains(".vnl-"), it.key().constData());
        // The first field of a snapshot value is the octal mode that walk writes.
        if (!S_ISREG(it.value().split(' ').first().toUInt(nullptr, 8)) || targetBefore.value(it.key()) == it.value())
            continue;
        QCOMPARE(read(scene.Target + '/' + it.key()), read(scene.Source + '/' + it.key()));
        ++whole;
    }
    QCOMPARE(whole, result.FilesCopied);
    check(scene, result);
}

// Raw name bytes become shown text: valid UTF-8 stays unchanged, and kAnsiName is read in the
// discs' code page.
void TestFolderCopy::shownNames()
{
    QCOMPARE(TFolderCopy::ShownName("Żółw"), QStringLiteral("Żółw"));
    QCOMPARE(TFolderCopy::ShownName(kAnsiName), QStringLiteral("Łódź.txt"));
    QCOMPARE(TFolderCopy::ShownName("a\xff"), QStringLiteral("a˙"));
}

// Each errno maps to Polish words. EXFULL, which the table does not name, still gets a text that
// ends with its number.
void TestFolderCopy::causesInWords()
{
    QCOMPARE(TFolderCopy::Cause(ENOSPC), QStringLiteral("brak miejsca na dysku"));
    QCOMPARE(TFolderCopy::Cause(EROFS), QStringLiteral("dysk jest tylko do odczytu"));
    QCOMPARE(TFolderCopy::Cause(EACCES), QStringLiteral("brak uprawnień"));
    QCOMPARE(TFolderCopy::Cause(ENAMETOOLONG), QStringLiteral("nazwa jest za długa dla tego systemu plików"));
    // One the table does not name still says something, with its number.
    QVERIFY(TFolderCopy::Cause(EXFULL).endsWith(QStringLiteral("(błąd %1)").arg(EXFULL)));
}

// Every failure's sentence, word for word, from its data alone; a path holding "%2" stays as it is.
void TestFolderCopy::sentences_data()
{
    using Kind = TCopyFailure::Kind;
    // The columns are the parts of a TCopyFailure: what is its Kind, other is a link target, a
    // name or a second folder depending on the kind, and mode gives the type of what is in the
    // way.
    QTest::addColumn<int>("what");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("other");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("unnamed") << int(Kind::Unnamed) << "/" << 0 << "" << 0
                             << "Folder \"/\" nie ma nazwy, pod którą mógłby trafić do folderu docelowego.";
    QTest::newRow("read folder") << int(Kind::ReadFolder) << "/płyta/Gry" << EIO << "" << 0
                                 << "Nie można odczytać folderu \"/płyta/Gry\": błąd odczytu lub zapisu nośnika "
                                    "(czy nie jest uszkodzony?).";
    // A path containing "%2" must appear literally in the sentence.
    QTest::newRow("open folder") << int(Kind::OpenFolder) << "/dom/a%2b" << ENOENT << "" << 0
                                 << "Nie można otworzyć folderu \"/dom/a%2b\": nie ma takiego pliku ani folderu (czy "
                                    "nośnik jest w napędzie?).";
    QTest::newRow("make folder") << int(Kind::MakeFolder) << "/dom/Gry" << EROFS << "" << 0
                                 << "Nie można utworzyć folderu \"/dom/Gry\": dysk jest tylko do odczytu.";
    QTest::newRow("link as folder") << int(Kind::LinkAsFolder) << "/dom/Gry" << 0 << "/etc" << 0
                                    << "Nie można utworzyć folderu \"/dom/Gry\": w jego miejscu jest dowiązanie "
                                       "symboliczne do \"/etc\", a kopia nie zapisuje niczego przez dowiązania.";
    // S_IFIFO in the mode makes the sentence name a named pipe.
    QTest::newRow("other as folder") << int(Kind::OtherAsFolder) << "/dom/Gry" << 0 << "" << int(S_IFIFO | 0644)
                                     << "Nie można utworzyć folderu \"/dom/Gry\": w jego miejscu jest potok nazwany.";
    QTest::newRow("name taken") << int(Kind::NameTaken) << "/dom" << 0 << "Gry" << int(S_IFREG | 0644)
                                << "W folderze \"/dom\" jest już plik o nazwie \"Gry\"; kopia folderu nie może go "
                                   "zastąpić.";
    // Here the other path carries "%1", and it must also stay literal.
    QTest::newRow("into itself") << int(Kind::IntoItself) << "/płyta" << 0 << "/płyta/%1" << 0
                                 << "Nie można skopiować folderu \"/płyta\" do niego samego ani do jego podfolderu: "
                                    "folder \"/płyta/%1\" jest nim lub leży w nim (także przez dowiązanie lub "
                                    "zamontowanie).";
    QTest::newRow("part of source") << int(Kind::PartOfSource) << "/dom/Gry/x" << 0 << "" << 0
                                    << "Folder \"/dom/Gry/x\" jest częścią kopiowanego folderu; kopiowanie "
                                       "zatrzymano, aby go nie zmienić.";
    QTest::newRow("read entry") << int(Kind::ReadEntry) << "/płyta/a" << EACCES << "" << 0
                                << "Nie można odczytać \"/płyta/a\": brak uprawnień.";
    QTest::newRow("read file") << int(Kind::ReadFile) << "/płyta/a.txt" << EIO << "" << 0
                               << "Nie można odczytać pliku \"/płyta/a.txt\": błąd odczytu lub zapisu nośnika (czy "
                                  "nie jest uszkodzony?).";
    QTest::newRow("write file") << int(Kind::WriteFile) << "/dom/a.txt" << ENOSPC << "" << 0
                                << "Nie można zapisać pliku \"/dom/a.txt\": brak miejsca na dysku.";
    QTest::newRow("folder as file") << int(Kind::FolderAsFile) << "/dom/a.txt" << 0 << "" << 0
                                    << "Nie można zapisać pliku \"/dom/a.txt\": w jego miejscu jest folder.";
}

// Builds one failure from the row's parts alone and compares its sentence word for word.
void TestFolderCopy::sentences()
{
    QFETCH(int, what);
    QFETCH(QString, path);
    QFETCH(int, error);
    QFETCH(QString, other);
    QFETCH(int, mode);
    QFETCH(QString, sentence);
    const TCopyFailure failure(TCopyFailure::Kind(what), path, error, other, mode_t(mode));
    QCOMPARE(TFolderCopy::Sentence(failure), sentence);
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestFolderCopy)
#include "test_foldercopy.moc"
