#include "desktop/Application.h"

#include "core/SysUtils.h"
#include "content/Ansi.h"
#include "content/FontNames.h"
#include "core/Paths.h"
#include "desktop/Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

#include <exception>

namespace {

TApplication *g_application = nullptr;

// A shaped, self-placed window needs X: on a Wayland desktop the program goes through
// XWayland when there is one, unless the user chose a platform.
int &preferX11(int &argc)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    return argc;
}

// A packed disc brings Qt's plugins in its support folder: they, and no plugin of the
// machine's own Qt (another version, or none), are what the player loads. Set before the
// application object exists, because the platform plugin is loaded by its constructor.
//
// With it comes what the disc's own C library and font configuration need, so that nothing of
// the machine's user space is read: fontconfig's configuration (.vornelle/fonts.conf, which
// names no folder of the machine's fonts; the disc's faces are registered as they are first
// used), and the C library's locales (.vornelle/locale holds C.UTF-8 alone, named UTF-8: the
// player's own texts and formats are Polish whatever the user's locale). These settings are
// the program's own: what it starts for the user gets the environment it was started with.
int &useSupportFolder(int &argc, char **argv)
{
    RememberDesktopEnvironment();
    RememberProgramArgument(argc > 0 ? argv[0] : nullptr);
    const QString support = SupportDir();
    const QString plugins = support + QStringLiteral("plugins");
    if (QFileInfo(plugins).isDir())
        QCoreApplication::setLibraryPaths({plugins});
    const QString fonts = support + QStringLiteral("fonts.conf");
    if (QFileInfo(fonts).isFile()) {
        qputenv("FONTCONFIG_FILE", QFile::encodeName(fonts));
        // The language fontconfig prefers faces for: the program's, not one read from LC_ALL.
        qputenv("FC_LANG", "pl");
    }
    // The locale's name has no code set: one would make the C library look up its aliases in
    // the machine's conversion modules, even for UTF-8.
    const QString locales = support + QStringLiteral("locale");
    if (QFileInfo(locales + QStringLiteral("/UTF-8")).isDir()) {
        qputenv("LOCPATH", QFile::encodeName(locales));
        qputenv("LC_ALL", "UTF-8");
        // Conversions between UTF-8 and itself (the sound server's library asks for them) are
        // the C library's own; without this its list of modules would come from the machine.
        qputenv("GCONV_PATH", QFile::encodeName(support + QStringLiteral("gconv")));
    }
    // Drawn by Qt's raster engine: no GL library of the machine's (built against the machine's
    // C library, and its graphics driver with it) is loaded.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    return argc;
}

} // namespace

TApplication &Application()
{
    return *g_application;
}

const QString &ProgramTitle()
{
    static const QString title = QStringLiteral("Vornelle 3");
    return title;
}

TApplication::TApplication(int &argc, char **argv)
    : QApplication(preferX11(useSupportFolder(argc, argv)), argv)
{
    g_application = this;
    // Sizes and numbers as Polish as the texts, whatever the user's locale.
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    const QString support = SupportDir();
    m_fonts.Open(support + QStringLiteral("fonts"));
    // A packed disc reads no icon theme of the machine's: a message box's icon is the style's
    // own. (An empty list would stand for the machine's folders.)
    if (QFileInfo(support + QStringLiteral("fonts.conf")).isFile()) {
        QIcon::setThemeSearchPaths({QStringLiteral(":/icons")});
        QIcon::setFallbackSearchPaths({QStringLiteral(":/icons")});
    }
    // With the disc's fonts the machine's are not read: the toolkit's own texts (a message box
    // before the skin's fonts are in use) are drawn with the face of the dialog font's name.
    if (m_fonts.Any()) {
        QFont dialog = font();
        dialog.setFamilies({FontFamilyFor(QStringLiteral("MS Shell Dlg 2"))});
        setFont(dialog);
        m_fonts.Use(dialog);
    }
    // Qt's own texts (the buttons of message boxes, Yes and No) in Polish, as the program's
    // own: from the disc's support folder, else the machine's Qt.
    if (m_translator.load(QStringLiteral("qtbase_pl"), support + QStringLiteral("translations"))
        || m_translator.load(QStringLiteral("qtbase_pl"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&m_translator);
}

void TDiscFonts::Open(const QString &folder)
{
    m_folder = QDir(folder);
    if (m_folder.exists())
        m_files = m_folder.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.pfb")},
                                     QDir::Files | QDir::Readable, QDir::Name);
}

void TDiscFonts::Use(const QFont &font)
{
    if (m_files.isEmpty())
        return;
    QStringList families = font.families();
    if (families.isEmpty())
        families << font.family();
    for (const QString &family : std::as_const(families)) {
        for (const QString &file : FontFilesFor(m_files, family, font.weight() >= QFont::DemiBold,
                                                font.style() != QFont::StyleNormal)) {
            if (m_registered.insert(file).second)
                QFontDatabase::addApplicationFont(m_folder.filePath(file));
        }
    }
}

TApplication::~TApplication()
{
    g_application = nullptr;
}

TServicesScope::TServicesScope(TServices &services)
    : m_previous(Application().m_services)
{
    Application().m_services = &services;
}

TServicesScope::~TServicesScope()
{
    Application().m_services = m_previous;
}

void TApplication::SetTitle(const QString &title)
{
    m_title = title;
}

int TApplication::MessageBox(const QString &text, const QString &caption, unsigned flags)
{
    if (m_terminated)
        return IDOK;
    return m_services->MessageBox(text, caption, flags);
}

int TApplication::Choose(const QString &text, const QString &caption, unsigned icon, const QStringList &buttons,
                         int defaultButton, int escapeButton)
{
    if (m_terminated)
        return escapeButton;
    return m_services->Choose(text, caption, icon, buttons, defaultButton, escapeButton);
}

namespace {

// A period closes the message unless its last character is a period or below it.
QString withPeriod(QString text)
{
    if (!text.isEmpty() && text.back().unicode() > u'.')
        text += QLatin1Char('.');
    return text;
}

} // namespace

QString TApplication::ErrorText(const QByteArray &message)
{
    return withPeriod(FromAnsi(message));
}

QString TApplication::ErrorText(const Exception &e)
{
    return withPeriod(MessageText(e));
}

void TApplication::ShowException(const Exception &e)
{
    MessageBox(ErrorText(e), m_title, MB_ICONERROR);
}

void TApplication::HandleException()
{
    try {
        throw;
    } catch (const Exception &e) {
        ShowException(e);
    } catch (const std::bad_alloc &) {
        MessageBox(ErrorText("Out of memory"), m_title, MB_ICONERROR);
    } catch (const std::exception &e) {
        MessageBox(ErrorText(e.what()), m_title, MB_ICONERROR);
    }
}

void TApplication::Minimize()
{
    for (QWidget *w : topLevelWidgets()) {
        if (w->isVisible())
            w->showMinimized();
    }
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        // A control's new font: its face comes from the disc before the control measures text.
        if (event->type() == QEvent::FontChange && receiver->isWidgetType())
            m_fonts.Use(static_cast<QWidget *>(receiver)->font());
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException();
        return true;
    }
}
