#include "platform/FolderCopy.h"

#include "platform/Application.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QMutex>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

TCopyConflictHook g_conflictHook;
TCopyProgressHook g_progressHook;

constexpr qint64 kChunk = 1 << 20;

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The progress window: closing it or pressing Esc asks to cancel, as the button does.
class TProgressWindow final : public QDialog
{
public:
    TProgressWindow(const QString &title, QWidget *owner, std::function<void()> onCancel)
        : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                             | Qt::WindowCloseButtonHint)
        , m_onCancel(std::move(onCancel))
    {
        setObjectName(QStringLiteral("FolderCopyProgress"));
        setWindowTitle(title);
        setWindowModality(Qt::ApplicationModal);
        auto *layout = new QVBoxLayout(this);
        Current = new QLabel(QStringLiteral("Przygotowanie…"), this);
        Current->setTextFormat(Qt::PlainText);
        Current->setMinimumWidth(360);
        Files = new QLabel(this);
        Bytes = new QLabel(this);
        Bar = new QProgressBar(this);
        Bar->setRange(0, 1000);
        Bar->setValue(0);
        Cancel = new QPushButton(QStringLiteral("Anuluj"), this);
        Cancel->setObjectName(QStringLiteral("Anuluj"));
        Cancel->setAutoDefault(false);
        layout->addWidget(Current);
        layout->addWidget(Bar);
        layout->addWidget(Files);
        layout->addWidget(Bytes);
        layout->addWidget(Cancel, 0, Qt::AlignRight);
        connect(Cancel, &QPushButton::clicked, this, [this] { requestCancel(); });
    }

    QLabel *Current;
    QLabel *Files;
    QLabel *Bytes;
    QProgressBar *Bar;
    QPushButton *Cancel;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // The window goes when the copy has stopped, not before.
        event->ignore();
        requestCancel();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            requestCancel();
        event->accept();
    }

private:
    void requestCancel()
    {
        Cancel->setEnabled(false);
        Current->setText(QStringLiteral("Anulowanie…"));
        m_onCancel();
    }

    std::function<void()> m_onCancel;
};

// One copy: the worker fills it, the window reads it.
class TCopyJob
{
public:
    TCopyJob(QString source, QString target, TProgressWindow *window)
        : m_source(std::move(source))
        , m_target(std::move(target))
        , m_window(window)
    {
    }

    std::atomic<bool> Cancelled{false};
    std::atomic<qint64> BytesDone{0};
    qint64 FilesTotal = 0;
    qint64 BytesTotal = 0;
    QString Error;

    // Runs on the worker thread.
    int Run()
    {
        count(QFile::encodeName(m_source));
        show(QString(), 0);
        return copyFolder(QFile::encodeName(m_source), QFile::encodeName(m_target));
    }

    void Refresh(const QString &current, qint64 files) const
    {
        const QLocale locale;
        if (!current.isEmpty())
            m_window->Current->setText(QStringLiteral("Kopiowanie: ") + current);
        m_window->Files->setText(QStringLiteral("Pliki: %1 z %2").arg(files).arg(FilesTotal));
        const qint64 bytes = BytesDone.load();
        m_window->Bytes->setText(QStringLiteral("Bajty: %1 z %2")
                                     .arg(locale.formattedDataSize(bytes), locale.formattedDataSize(BytesTotal)));
        const qint64 whole = BytesTotal > 0 ? BytesTotal : FilesTotal;
        const qint64 part = BytesTotal > 0 ? bytes : files;
        m_window->Bar->setValue(whole > 0 ? int(part * 1000 / whole) : 0);
    }

    qint64 FilesDone() const { return m_filesDone.load(); }

private:
    // Counts what will be copied, for the progress display only.
    void count(const QByteArray &dir)
    {
        DIR *d = ::opendir(dir.constData());
        if (!d)
            return;
        while (const dirent *e = ::readdir(d)) {
            if (Cancelled)
                break;
            const QByteArray name(e->d_name);
            if (name == "." || name == "..")
                continue;
            const QByteArray path = dir + '/' + name;
            struct stat st {};
            if (::lstat(path.constData(), &st) != 0)
                continue;
            if (S_ISDIR(st.st_mode)) {
                count(path);
            } else if (S_ISREG(st.st_mode)) {
                ++FilesTotal;
                BytesTotal += st.st_size;
            }
        }
        ::closedir(d);
    }

    int fail(const QString &text)
    {
        if (Error.isEmpty())
            Error = text;
        return kCopyFailed;
    }

    int copyFolder(const QByteArray &from, const QByteArray &to)
    {
        if (Cancelled)
            return kCopyCancelled;
        struct stat target {};
        if (::lstat(to.constData(), &target) == 0) {
            if (!S_ISDIR(target.st_mode))
                return fail(QStringLiteral("Nie można utworzyć folderu %1: istnieje plik o tej nazwie.")
                                .arg(QFile::decodeName(to)));
        } else if (::mkdir(to.constData(), 0777) != 0) {
            return fail(QStringLiteral("Nie można utworzyć folderu %1: %2")
                            .arg(QFile::decodeName(to), systemError(errno)));
        }

        DIR *d = ::opendir(from.constData());
        if (!d)
            return fail(QStringLiteral("Nie można odczytać folderu %1: %2")
                            .arg(QFile::decodeName(from), systemError(errno)));
        std::unique_ptr<DIR, int (*)(DIR *)> closer(d, ::closedir);
        for (;;) {
            errno = 0;
            const dirent *e = ::readdir(d);
            if (!e) {
                if (errno != 0)
                    return fail(QStringLiteral("Nie można odczytać folderu %1: %2")
                                    .arg(QFile::decodeName(from), systemError(errno)));
                break;
            }
            const QByteArray name(e->d_name);
            if (name == "." || name == "..")
                continue;
            const QByteArray source = from + '/' + name;
            const QByteArray destination = to + '/' + name;
            struct stat st {};
            if (::lstat(source.constData(), &st) != 0)
                return fail(QStringLiteral("Nie można odczytać %1: %2")
                                .arg(QFile::decodeName(source), systemError(errno)));
            int result = kCopyOk;
            if (S_ISDIR(st.st_mode))
                result = copyFolder(source, destination);
            else if (S_ISREG(st.st_mode))
                result = copyFile(source, destination, st);
            // Links and special files stay behind (see the header).
            if (result != kCopyOk)
                return result;
        }
        return kCopyOk;
    }

    int copyFile(const QByteArray &from, const QByteArray &to, const struct stat &st)
    {
        if (Cancelled)
            return kCopyCancelled;
        const QString target = QFile::decodeName(to);
        struct stat existing {};
        if (::lstat(to.constData(), &existing) == 0) {
            if (S_ISDIR(existing.st_mode))
                return fail(QStringLiteral("Nie można zapisać pliku %1: istnieje folder o tej nazwie.").arg(target));
            switch (ask(target)) {
            case TCopyConflict::Replace:
                break;
            case TCopyConflict::Skip:
                BytesDone += st.st_size;
                m_filesDone++;
                show(target, m_filesDone);
                return kCopyOk;
            case TCopyConflict::Cancel:
                Cancelled = true;
                return kCopyCancelled;
            }
        }

        QFile in(QFile::decodeName(from));
        if (!in.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("Nie można odczytać pliku %1: %2").arg(in.fileName(), in.errorString()));
        // The destination is swapped in only once complete, so a cancel or a failure never
        // leaves half a file, nor loses the file it was to replace.
        QSaveFile out(target);
        out.setDirectWriteFallback(false);
        if (!out.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("Nie można zapisać pliku %1: %2").arg(target, out.errorString()));
        QByteArray buffer;
        for (;;) {
            if (Cancelled) {
                out.cancelWriting();
                return kCopyCancelled;
            }
            buffer = in.read(kChunk);
            if (buffer.isEmpty()) {
                if (in.error() != QFileDevice::NoError) {
                    out.cancelWriting();
                    return fail(QStringLiteral("Nie można odczytać pliku %1: %2").arg(in.fileName(), in.errorString()));
                }
                break;
            }
            if (out.write(buffer) != buffer.size()) {
                const QString why = out.errorString();
                out.cancelWriting();
                return fail(QStringLiteral("Nie można zapisać pliku %1: %2").arg(target, why));
            }
            BytesDone += buffer.size();
        }
        if (!out.commit())
            return fail(QStringLiteral("Nie można zapisać pliku %1: %2").arg(target, out.errorString()));
        // A copy from a read-only disc stays writable; its date stays the original's.
        ::chmod(to.constData(), (st.st_mode & 07777) | S_IWUSR);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, to.constData(), times, 0);
        m_filesDone++;
        show(target, m_filesDone);
        return kCopyOk;
    }

    // Hands the question to the user-interface thread and waits for the answer.
    TCopyConflict ask(const QString &existing)
    {
        TCopyConflict answer = TCopyConflict::Cancel;
        QMetaObject::invokeMethod(
            m_window,
            [&] {
                if (g_conflictHook) {
                    answer = g_conflictHook(existing);
                    return;
                }
                QMessageBox box(QMessageBox::Warning, m_window->windowTitle(),
                                QStringLiteral("Plik już istnieje:\n%1\n\nZastąpić go kopiowanym plikiem?").arg(existing),
                                QMessageBox::NoButton, m_window);
                QPushButton *replace = box.addButton(QStringLiteral("Zastąp"), QMessageBox::AcceptRole);
                QPushButton *skip = box.addButton(QStringLiteral("Pomiń"), QMessageBox::NoRole);
                QPushButton *cancel = box.addButton(QStringLiteral("Anuluj"), QMessageBox::RejectRole);
                box.setTextFormat(Qt::PlainText); // file names are shown as they are
                box.setDefaultButton(skip);
                box.setEscapeButton(cancel);
                box.exec();
                answer = box.clickedButton() == replace ? TCopyConflict::Replace
                         : box.clickedButton() == skip  ? TCopyConflict::Skip
                                                        : TCopyConflict::Cancel;
            },
            Qt::BlockingQueuedConnection);
        return answer;
    }

    // Shows a finished file; waits, so that what the window shows (and a test sees) is
    // where the copy stands.
    void show(const QString &current, qint64 files)
    {
        QMetaObject::invokeMethod(
            m_window,
            [&] {
                Refresh(current, files);
                if (g_progressHook && files > 0)
                    g_progressHook(m_window, files, BytesDone.load());
            },
            Qt::BlockingQueuedConnection);
    }

    QString m_source;
    QString m_target;
    TProgressWindow *m_window;
    std::atomic<qint64> m_filesDone{0};
};

void report(const QString &text, const QString &caption)
{
    if (auto *app = qobject_cast<TApplication *>(qApp))
        app->MessageBox(text, caption, MB_ICONWARNING);
}

} // namespace

void SetCopyConflictHook(TCopyConflictHook hook)
{
    g_conflictHook = std::move(hook);
}

void SetCopyProgressHook(TCopyProgressHook hook)
{
    g_progressHook = std::move(hook);
}

int CopyFolder(const QString &source, const QString &destination, const QString &progressTitle, QWidget *owner)
{
    const QFileInfo from(source);
    const QFileInfo into(destination);
    if (!from.isDir()) {
        report(QStringLiteral("Nie można odczytać folderu %1.").arg(source), progressTitle);
        return kCopyRefused;
    }
    if (!into.isDir()) {
        report(QStringLiteral("Folder %1 nie istnieje.").arg(destination), progressTitle);
        return kCopyRefused;
    }
    const QString sourcePath = from.canonicalFilePath();
    const QString intoPath = into.canonicalFilePath();
    const QString name = QFileInfo(QDir::cleanPath(source)).fileName();
    const QString target = intoPath + (intoPath.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + name;
    const QString sourcePrefix = sourcePath.endsWith(QLatin1Char('/')) ? sourcePath : sourcePath + QLatin1Char('/');
    if (name.isEmpty() || intoPath == sourcePath || intoPath.startsWith(sourcePrefix)
        || QFileInfo(target).canonicalFilePath() == sourcePath) {
        report(QStringLiteral("Nie można skopiować folderu %1 do niego samego ani do jego podfolderu.").arg(source),
               progressTitle);
        return kCopyRefused;
    }

    std::unique_ptr<TCopyJob> job;
    TProgressWindow window(progressTitle, owner, [&job] { job->Cancelled = true; });
    job = std::make_unique<TCopyJob>(sourcePath, target, &window);
    job->Refresh(QString(), 0);
    window.show();

    // Large files move on between finished files; the window follows their bytes.
    QTimer bytes;
    QObject::connect(&bytes, &QTimer::timeout, &window, [&] { job->Refresh(QString(), job->FilesDone()); });
    bytes.start(100);

    int result = kCopyFailed;
    std::unique_ptr<QThread> worker(QThread::create([&] { result = job->Run(); }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    bytes.stop();
    window.hide();

    if (result == kCopyFailed)
        report(job->Error, progressTitle);
    return result;
}
