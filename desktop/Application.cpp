#include "desktop/Application.h"

#include "core/SysUtils.h"
#include "content/Ansi.h"
#include "content/FontNames.h"
#include "core/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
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
int &useSupportFolder(int &argc, char **argv)
{
    RememberProgramArgument(argc > 0 ? argv[0] : nullptr);
    const QString plugins = SupportDir() + QStringLiteral("plugins");
    if (QFileInfo(plugins).isDir())
        QCoreApplication::setLibraryPaths({plugins});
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
    m_fonts.Open(SupportDir() + QStringLiteral("fonts"));
    // Qt's own texts (the buttons of message boxes, Yes and No) in Polish, as the program's
    // own: from the disc's support folder, else the machine's Qt.
    if (m_translator.load(QStringLiteral("qtbase_pl"), SupportDir() + QStringLiteral("translations"))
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
