/*
 * Holds the state that every part of a disc check shares, and the checks they all need. These are
 * resolving a disc path as the player matches it, reading a content file and checking that its
 * bytes are Windows-1250 text, decoding pictures while counting each one once, and flagging
 * targets that are Windows programs. Problems go into the context's own list with the file and
 * line the caller passes. The root is kept twice: as the author gave it, for messages, and as an
 * absolute folder ending in '/', for building local paths.
 */
#include "author/DiscCheckContext.h"

#include "content/Ansi.h"
#include "content/ContentFile.h"
#include "content/ContentFormat.h"
#include "core/SysUtils.h"
#include "core/Paths.h"
#include "pictures/Picture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace {

const char *const kWindowsPrograms[] = {"exe", "bat", "cmd", "com", "msi", "scr", "pif"};

// A line of a Windows-1250 file that holds text pasted in UTF-8: its high bytes all make
// multi-byte UTF-8 sequences, and these spell letters the code page has, as a pasted
// Polish caption does. Genuine Windows-1250 text seldom passes: a lone high byte or a
// letter before ASCII is no valid sequence, and the few pairs that are (Ó before Ł in
// "DÓŁ") spell letters of other scripts.
bool pastedUtf8(const QByteArray &line, QString &text)
{
    // A line with no byte of 0x80 or above cannot be pasted UTF-8 and is rejected before any
    // decoding.
    if (std::none_of(line.begin(), line.end(), [](char ch) { return uint8_t(ch) >= 0x80; }))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = utf8.decode(line);
    if (utf8.hasError())
        return false;
    // Every decoded character must be ASCII or have a Windows-1250 byte. For example, the UTF-8
    // pair C5 81 decodes to Ł, which the code page holds, so a line containing it passes.
    return std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 0x80 || AnsiByte(ch.unicode()) >= 0; });
}

// The first word of a text that holds a letter beyond ASCII, as a sample for a message.
QString nonAsciiWord(const QString &text)
{
    // Matches a run without white space or control characters 1 to 31 that holds at least one
    // non-ASCII character; the sample is cut to 40 UTF-16 units.
    static const QRegularExpression word(QStringLiteral("[^\\s\\x01-\\x1f]*[^\\x00-\\x7f][^\\s\\x01-\\x1f]*"));
    return word.match(text).captured(0).left(40);
}

} // namespace

TCheckContext::TCheckContext(const QString &root)
    : m_display(QDir::cleanPath(root))
    , m_root(QDir(root).absolutePath())
{
    // With the trailing '/', m_root plus a relative path forms a full path, and DisplayLocal can
    // strip m_root as a plain prefix.
    if (!m_root.endsWith(QLatin1Char('/')))
        m_root += QLatin1Char('/');
}

std::optional<QString> TCheckContext::DiskPath(const QString &relative, const QString &file, int line,
                                              const QString &what, bool warnMissingOnly)
{
    // A drive form such as C:\x is refused before any file-system lookup.
    if (relative.size() >= 2 && relative[1] == QLatin1Char(':') && relative[0].isLetter()) {
        m_p.Error(file, line, QStringLiteral("%1 \"%2\" names a drive: paths are relative to the disc's root")
                                  .arg(what, relative));
        return std::nullopt;
    }
    // depth counts the folders entered so far; '.' and empty parts do not count. For example,
    // a/../../b falls to -1 at the second '..' and is refused, while a/../b stays inside the disc.
    int depth = 0;
    for (const QString &part : relative.split(QRegularExpression(QStringLiteral("[\\\\/]")))) {
        if (part == QLatin1String("..")) {
            if (--depth < 0) {
                m_p.Error(file, line, QStringLiteral("%1 \"%2\" leaves the disc: \"..\" climbs above its root")
                                          .arg(what, relative));
                return std::nullopt;
            }
        } else if (!part.isEmpty() && part != QLatin1String(".")) {
            ++depth;
        }
    }
    // exact keeps the letter case as written, only turning backslashes into '/', while local is
    // the file TContentPath finds; the two differ when only letter case matches.
    QString exact = m_root + relative;
    exact.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString local = TContentPath(m_root + relative).Local();
    const QFileInfo info(local);
    if (!info.exists()) {
        if (warnMissingOnly)
            m_p.Warning(file, line, QStringLiteral("%1 \"%2\" does not exist").arg(what, relative));
        else
            m_p.Error(file, line, QStringLiteral("%1 \"%2\" does not exist").arg(what, relative));
        return std::nullopt;
    }
    // Both sides end in '/', so a sibling such as /disc2 for root /disc does not count as inside,
    // while the root itself does.
    const QString canonicalRoot = QFileInfo(m_root).canonicalFilePath() + QLatin1Char('/');
    const QString canonical = info.canonicalFilePath();
    if (!(canonical + QLatin1Char('/')).startsWith(canonicalRoot)) {
        m_p.Error(file, line, QStringLiteral("%1 \"%2\" leaves the disc through a symbolic link (to %3)")
                                  .arg(what, relative, canonical));
        return std::nullopt;
    }
    // The local file exists but the path as written does not, so only letter case differs. That is
    // a warning, and the local file is still returned.
    if (!QFileInfo::exists(exact)) {
        m_p.Warning(file, line, QStringLiteral("%1 \"%2\" exists only as \"%3\", with other letter case: the player "
                                               "finds it, but a copy on a case-sensitive system that does not "
                                               "match names as it does will not")
                                    .arg(what, relative, local.mid(m_root.size())));
    }
    return local;
}

std::optional<TContentBytes> TCheckContext::ReadContent(const QString &name, const QString &kind)
{
    const QString relative = QLatin1String(kDataFolder) + QLatin1Char('/') + name;
    const auto local = DiskPath(relative, QString(), 0, QStringLiteral("content file"));
    if (!local) {
        // The missing-file error, which says what the player then does, is added beside DiskPath's
        // own report only when the file is really absent.
        if (!FileExists(TContentPath(m_root + relative)))
            m_p.Error(Display(relative), 0,
                      QStringLiteral("the %1 file is missing: the player ends at once, showing nothing").arg(kind));
        return std::nullopt;
    }
    TContentBytes c;
    c.path = *local;
    c.display = DisplayLocal(*local);
    if (!QFileInfo(*local).isFile()) {
        m_p.Error(c.display, 0, QStringLiteral("is not a file: the player ends at once, showing nothing"));
        return std::nullopt;
    }
    if (QFileInfo(*local).size() > kMaxContentFileSize) {
        m_p.Error(c.display, 0, QStringLiteral("is larger than 256 MiB: the player refuses it (\"Out of memory.\")"));
        return std::nullopt;
    }
    QFile f(*local);
    if (!f.open(QIODevice::ReadOnly)) {
        m_p.Error(c.display, 0, QStringLiteral("cannot be read: %1").arg(f.errorString()));
        return std::nullopt;
    }
    c.data = f.readAll();
    checkText(c);
    return c;
}

void TCheckContext::checkText(const TContentBytes &c)
{
    // The byte-order mark is reported on its own; the encoding checks below still run.
    if (c.data.startsWith("\xEF\xBB\xBF")) {
        m_p.Error(c.display, 1, QStringLiteral("starts with a UTF-8 byte-order mark: the file is UTF-8, and the "
                                               "player reads its first bytes as part of the first line"));
    }
    // Split on '\n', so index n is line n+1; a '\r' before the newline stays part of the line.
    const QList<QByteArray> lines = c.data.split('\n');
    bool nonAscii = false;
    for (char ch : c.data)
        nonAscii = nonAscii || uint8_t(ch) >= 0x80;
    // When the whole file holds a high byte and decodes as UTF-8 without error, it is taken as a
    // UTF-8 file. One error is given at the first line with a high byte, and the per-line checks
    // are skipped. Otherwise each line is checked for pasted UTF-8 and for undefined bytes.
    if (nonAscii) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString asUtf8 = utf8.decode(c.data);
        if (!utf8.hasError()) {
            for (qsizetype n = 0; n < lines.size(); ++n) {
                const QByteArray &l = lines[n];
                if (std::any_of(l.begin(), l.end(), [](char ch) { return uint8_t(ch) >= 0x80; })) {
                    const QString sample = nonAsciiWord(QString::fromUtf8(l));
                    m_p.Error(c.display, int(n) + 1,
                              QStringLiteral("the file is written in UTF-8, not in Windows-1250: the player shows "
                                             "\"%1\" as \"%2\" (write it with vornelle-disc build)")
                                  .arg(sample, FromAnsi(sample.toUtf8())));
                    break;
                }
            }
            return;
        }
    }
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString text;
        if (pastedUtf8(lines[n], text)) {
            const QString sample = nonAsciiWord(text);
            m_p.Warning(c.display, int(n) + 1,
                        QStringLiteral("the line looks like UTF-8 in a Windows-1250 file: the player shows \"%1\" as \"%2\"")
                            .arg(sample, FromAnsi(sample.toUtf8())));
        }
        // Only the first undefined byte of each line is reported.
        for (char ch : lines[n]) {
            if (uint8_t(ch) >= 0x80 && AnsiChar(uint8_t(ch)).isNull()) {
                m_p.Warning(c.display, int(n) + 1,
                            QStringLiteral("the byte 0x%1 stands for no character in Windows-1250")
                                .arg(uint(uint8_t(ch)), 2, 16, QLatin1Char('0')));
                break;
            }
        }
    }
}

std::optional<QImage> TCheckContext::Picture(const QString &local, const QString &file, int line, const QString &what)
{
    try {
        // The path is counted before loading, so a picture that fails to decode still counts
        // toward PictureCount, and a path seen twice counts once.
        m_pictures.insert(local);
        QImage image = LoadPictureFile(local);
        if (image.isNull()) {
            m_p.Error(file, line, QStringLiteral("%1 %2 holds no picture").arg(what, DisplayLocal(local)));
            return std::nullopt;
        }
        return image;
    } catch (const Exception &e) {
        m_p.Error(file, line, QStringLiteral("%1 %2 does not decode: %3").arg(what, DisplayLocal(local), MessageText(e)));
    } catch (const std::bad_alloc &) {
        m_p.Error(file, line, QStringLiteral("%1 %2 is too large to decode").arg(what, DisplayLocal(local)));
    }
    return std::nullopt;
}

void TCheckContext::CheckWindowsProgram(const QString &target, const QString &file, int line, const QString &what)
{
    // The name is what follows the last '/' or '\', and its extension what follows its last dot; a
    // name with no dot is skipped. For example, setup.EXE warns as .EXE, while README does not.
    const QString name = target.section(QRegularExpression(QStringLiteral("[\\\\/]")), -1);
    const QString ext = name.section(QLatin1Char('.'), -1).toLower();
    if (!name.contains(QLatin1Char('.')))
        return;
    if (std::any_of(std::begin(kWindowsPrograms), std::end(kWindowsPrograms), [&](const char *k) { return ext == QLatin1String(k); }))
        m_p.Warning(file, line, QStringLiteral("%1 \"%2\" is a Windows program (.%3): it does not run on Linux desktops")
                                    .arg(what, target, name.section(QLatin1Char('.'), -1)));
}
