#include "forms/U_Kopiowanie.h"

#include "ui_U_Kopiowanie.h"

#include "desktop/Application.h"
#include "desktop/Desktop.h"
#include "core/OffThread.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kRefreshMs = 100;

} // namespace

TF_Kopiowanie::TF_Kopiowanie(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::TF_Kopiowanie>())
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("F_Kopiowanie"));
    setWindowModality(Qt::ApplicationModal);
    L_Plik = m_ui->L_Plik;
    L_Pliki = m_ui->L_Pliki;
    L_Bajty = m_ui->L_Bajty;
    Postep = m_ui->Postep;
    Anuluj = m_ui->Anuluj;
    connect(Anuluj, &QPushButton::clicked, this, &TF_Kopiowanie::AnulujClick);
    m_timer = new QTimer(this);
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, &TF_Kopiowanie::refresh);
    // A cancelled copy that does not stop (its read does not come back) is not waited for.
    m_cancelWait = new QTimer(this);
    m_cancelWait->setSingleShot(true);
    m_cancelWait->setInterval(kCancelWaitMs);
    connect(m_cancelWait, &QTimer::timeout, this, [this] { QDialog::done(Rejected); });
}

TF_Kopiowanie::~TF_Kopiowanie() = default;

// The copy's own side: it may outlive the window when a read does not come back, so it
// reaches the window only through the main thread, where a window that has gone answers
// nothing.
struct TF_Kopiowanie::TRun final : TCopyListener
{
    std::shared_ptr<TFolderCopy> copy;
    QPointer<TF_Kopiowanie> window;
    TCopyResult result;

    TCopyConflict Conflict(const TCopyExisting &existing) override
    {
        TCopyConflict answer = TCopyConflict::Cancel;
        if (copy->Cancelled())
            return answer;
        const QPointer<TF_Kopiowanie> asked = window;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                if (asked)
                    answer = asked->conflict(existing);
            },
            Qt::BlockingQueuedConnection);
        return answer;
    }
};

TCopyResult TF_Kopiowanie::Copy(const std::shared_ptr<TFolderCopy> &copy)
{
    m_copy = copy;
    m_running = true;
    Anuluj->setEnabled(true);
    refresh();

    auto run = std::make_shared<TRun>();
    run->copy = copy;
    run->window = this;
    RunOffThread([run] {
        run->result = run->copy->Run(*run);
        // Queued: the window's own thread closes it, also when the copy ends before it shows.
        DeliverToMainThread([run] {
            if (run->window)
                run->window->ended();
        });
    });
    m_timer->start();
    exec();
    m_timer->stop();
    m_cancelWait->stop();
    refresh(); // where the copy stopped
    TCopyResult result;
    if (m_running) {
        // Left to stop on its own: what it had done when it was cancelled.
        m_running = false;
        result.Outcome = TCopyOutcome::Cancelled;
        result.FilesCopied = copy->FilesDone();
        result.FilesTotal = copy->FilesTotal();
        result.Target = copy->Target();
        run->window = nullptr;
    } else {
        result = run->result;
    }
    m_copy.reset();
    return result;
}

void TF_Kopiowanie::ended()
{
    if (!m_running)
        return;
    m_running = false;
    QDialog::done(Accepted);
}

QString TF_Kopiowanie::ConflictText(const TCopyExisting &existing)
{
    const QString where = QStringLiteral("   \"") + existing.Shown + QLatin1Char('"');
    switch (existing.What) {
    case TCopyExisting::Kind::Link:
        return QStringLiteral("W miejscu pliku:\r") + where + QStringLiteral("\rjest dowiązanie symboliczne do:\r   \"")
               + existing.LinkShown
               + QStringLiteral("\"\rZastąpić dowiązanie kopiowanym plikiem? To, na co wskazuje, pozostanie "
                                "nietknięte.");
    case TCopyExisting::Kind::Other:
        return QStringLiteral("W miejscu pliku:\r") + where + QStringLiteral("\rjest ") + existing.KindShown
               + QStringLiteral(".\rZastąpić go kopiowanym plikiem?");
    case TCopyExisting::Kind::File:
    default:
        return QStringLiteral("Plik już istnieje:\r") + where + QStringLiteral("\rZastąpić go kopiowanym plikiem?");
    }
}

TCopyConflict TF_Kopiowanie::conflict(const TCopyExisting &existing)
{
    // The answers in the order of the buttons.
    static const TCopyConflict answers[] = {TCopyConflict::Replace, TCopyConflict::ReplaceAll, TCopyConflict::Skip,
                                            TCopyConflict::SkipAll, TCopyConflict::Cancel};
    const int chosen = Application().Choose(ConflictText(existing), ProgramTitle(), MB_ICONQUESTION,
                                            {QStringLiteral("Zastąp"), QStringLiteral("Zastąp wszystkie"),
                                             QStringLiteral("Pomiń"), QStringLiteral("Pomiń wszystkie"),
                                             QStringLiteral("Anuluj")},
                                            2, 4);
    return chosen >= 0 && chosen < int(std::size(answers)) ? answers[chosen] : TCopyConflict::Cancel;
}

void TF_Kopiowanie::refresh()
{
    if (!m_copy)
        return;
    const QLocale locale;
    if (m_copy->Cancelled()) {
        L_Plik->setText(QStringLiteral("Anulowanie…"));
    } else if (!m_copy->Counted()) {
        L_Plik->setText(QStringLiteral("Przygotowanie…"));
    } else {
        const QString current = m_copy->Current();
        if (!current.isEmpty())
            L_Plik->setText(QStringLiteral("Kopiowanie: ") + current);
    }
    const qint64 filesTotal = m_copy->FilesTotal();
    const qint64 bytesTotal = m_copy->BytesTotal();
    const qint64 files = m_copy->FilesDone();
    const qint64 bytes = m_copy->BytesDone();
    L_Pliki->setText(QStringLiteral("Pliki: %1 z %2").arg(files).arg(filesTotal));
    L_Bajty->setText(QStringLiteral("Bajty: %1 z %2")
                         .arg(locale.formattedDataSize(bytes), locale.formattedDataSize(bytesTotal)));
    const qint64 whole = bytesTotal > 0 ? bytesTotal : filesTotal;
    const qint64 part = bytesTotal > 0 ? bytes : files;
    Postep->setValue(whole > 0 ? int(std::min(part, whole) * 1000 / whole) : 0);
}

void TF_Kopiowanie::AnulujClick()
{
    if (!m_copy || !m_running)
        return;
    Anuluj->setEnabled(false);
    m_copy->Cancel();
    m_cancelWait->start();
    refresh();
}

void TF_Kopiowanie::done(int result)
{
    // Esc and the close box ask the copy to stop; the window goes when it has.
    if (m_running) {
        AnulujClick();
        return;
    }
    QDialog::done(result);
}

void TF_Kopiowanie::showEvent(QShowEvent *event)
{
    // Over its owner, or alone mid-desktop, each by the real frames (the toolkit's own
    // placement over an owner guesses the frame).
    if (!event->spontaneous()) {
        if (parentWidget())
            CenterOn(this, parentWidget()->window()->frameGeometry());
        else
            CenterOnDesktop(this);
    }
    QDialog::showEvent(event);
}

void TF_Kopiowanie::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        event->ignore();
        AnulujClick();
        return;
    }
    QDialog::closeEvent(event);
}
