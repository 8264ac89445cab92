#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// Runs `program` with `args` (argv[0] included), its standard output read to the end into
// `output` and its errors dropped; `status` is waitpid's. False when it could not be started.
inline bool RunChild(const char *program, const std::vector<std::string> &args, std::string &output,
                     int &status)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return false;
    }
    output.clear();
    char buffer[512];
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, size_t(got));
    close(pipeFds[0]);
    status = 0;
    waitpid(pid, &status, 0);
    return true;
}

// The monotonic clock, in nanoseconds.
inline long long MonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Peak resident memory of a process so far (by its /proc folder's name), in KiB; -1 when
// /proc does not tell.
inline long PeakKiB(const QString &process = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// The same for this process and the processes it started that still run (a decoder), added.
inline long PeakKiBWithChildren()
{
    long kib = PeakKiB();
    const QDir taskDir(QStringLiteral("/proc/self/task"));
    for (const QString &task : taskDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(taskDir.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &pid : children.readAll().split(' ')) {
            const long child = pid.trimmed().isEmpty() ? -1 : PeakKiB(QString::fromLatin1(pid.trimmed()));
            if (child > 0)
                kib += child;
        }
    }
    return kib;
}
