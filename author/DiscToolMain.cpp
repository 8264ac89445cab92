#include "author/DiscToolMain.h"

#include "author/DiscTool.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// The tool reports its own findings; the libraries' remarks (a missing runtime folder, a
// decoder's note) would only be noise among them.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "vornelle-disc: %s\n", message.toLocal8Bit().constData());
        std::abort();
    }
}

} // namespace

int DiscToolMain(int argc, char **argv)
{
    qInstallMessageHandler(quiet);
    // Pictures are decoded, and metafiles drawn, without any window: the tool runs on a
    // machine without a display. The player that preview starts gets the caller's own
    // environment back.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (platform.isNull())
        qunsetenv("QT_QPA_PLATFORM");
    else
        qputenv("QT_QPA_PLATFORM", platform);

    QStringList args = app.arguments();
    args.removeFirst();
    TToolOutput output;
    output.live = true;
    const int status = RunDiscTool(args, output);
    std::fwrite(output.out.constData(), 1, size_t(output.out.size()), stdout);
    std::fwrite(output.err.constData(), 1, size_t(output.err.size()), stderr);
    return status;
}
