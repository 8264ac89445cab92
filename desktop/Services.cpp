#include "desktop/Services.h"

#include "desktop/Desktop.h"
#include "desktop/Shell.h"
#include "core/OffThread.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QWidget>

#include <cstdio>

namespace {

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

void TServices::Open(const QString &file, const QString &parameters)
{
    // What the file is and the program's start read the disc: off the window's thread, the
    // pointer busy meanwhile.
    BeginBusyPointer();
    ReadOffThread<QUrl>(
        QCoreApplication::instance(), [file, parameters] { return ShellStart(file, parameters); },
        [](TOffThreadOutcome<QUrl> &outcome) {
            EndBusyPointer();
            if (const QUrl left = outcome.Take(); !left.isEmpty())
                QDesktopServices::openUrl(left);
        });
}

int TServices::MessageBox(const QString &text, const QString &caption, unsigned flags)
{
    // An error or a warning is also said on standard error, for a terminal or the session's
    // log.
    if ((flags & 0xF0) == MB_ICONERROR || (flags & 0xF0) == MB_ICONWARNING) {
        QString said = text;
        said.replace(QLatin1Char('\r'), QStringLiteral("\n  "));
        std::fprintf(stderr, "vornelle: %s\n", said.toLocal8Bit().constData());
        std::fflush(stderr);
    }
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

int TServices::Choose(const QString &text, const QString &caption, unsigned icon, const QStringList &buttons,
                      int defaultButton, int escapeButton)
{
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

void TServices::SetAlpha(QWidget *form, uint8_t value)
{
    form->setWindowOpacity(value / 255.0);
    // The compositor must see each value before the next one is set.
    if (form->isVisible())
        QGuiApplication::sync();
}

bool TServices::PacesFades() const
{
    return true;
}
