#include "platform/Application.h"

#include "core/SysUtils.h"
#include "platform/Ansi.h"
#include "platform/Desktop.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QShowEvent>
#include <QPushButton>
#include <QTranslator>
#include <QWidget>

#include <exception>

namespace {

TApplication *g_application = nullptr;

// A message box centred on the desktop by its frame, once its size is settled (the box
// sizes itself as it is shown).
class TBox final : public QMessageBox
{
public:
    TBox() = default;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        if (!event->spontaneous())
            CenterOnDesktop(this);
    }
};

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

// The fonts that a packed disc brings (the families the skin's font names map to) are the
// application's own, so no font needs to be installed or configured on the machine.
void registerSupportFonts()
{
    const QDir fonts(SupportDir() + QStringLiteral("fonts"));
    if (!fonts.exists())
        return;
    const QStringList files = fonts.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.pfb")},
                                              QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &file : files)
        QFontDatabase::addApplicationFont(fonts.filePath(file));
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
    registerSupportFonts();
    // Qt's own texts (the buttons of message boxes, Yes and No) in Polish, as the program's
    // own: from the disc's support folder, else the machine's Qt.
    if (m_translator.load(QStringLiteral("qtbase_pl"), SupportDir() + QStringLiteral("translations"))
        || m_translator.load(QStringLiteral("qtbase_pl"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&m_translator);
}

TApplication::~TApplication()
{
    g_application = nullptr;
}

void TApplication::SetTitle(const QString &title)
{
    m_title = title;
}

namespace {

// The box of a message or a question: plain text, carriage returns as line breaks.
void prepare(QMessageBox &box, const QString &text, const QString &caption, unsigned flags)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    // A message may quote a field of a content file: shown as plain text, and a runaway
    // field is cut so that the box stays a box.
    constexpr qsizetype kMaxShown = 2000;
    if (shown.size() > kMaxShown)
        shown = shown.left(kMaxShown) + QStringLiteral("…");

    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(caption);
    box.setText(shown);
    switch (flags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
}

} // namespace

int TApplication::MessageBox(const QString &text, const QString &caption, unsigned flags)
{
    if (m_terminated)
        return IDOK;
    if (m_hook)
        return m_hook(text, caption, flags);

    TBox box;
    prepare(box, text, caption, flags);
    if ((flags & 0x0F) == MB_YESNO) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return IDOK;
}

int TApplication::Choose(const QString &text, const QString &caption, unsigned icon, const QStringList &buttons,
                         int defaultButton, int escapeButton)
{
    if (m_terminated)
        return escapeButton;
    if (m_choiceHook)
        return m_choiceHook(text, caption, buttons);

    TBox box;
    prepare(box, text, caption, icon);
    QList<QPushButton *> pushed;
    for (const QString &name : buttons)
        pushed << box.addButton(name, QMessageBox::ActionRole);
    if (defaultButton >= 0 && defaultButton < pushed.size())
        box.setDefaultButton(pushed[defaultButton]);
    if (escapeButton >= 0 && escapeButton < pushed.size())
        box.setEscapeButton(pushed[escapeButton]);
    box.exec();
    const qsizetype chosen = pushed.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
    return chosen >= 0 ? int(chosen) : escapeButton;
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
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException();
        return true;
    }
}
