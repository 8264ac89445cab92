#pragma once

#include "app/Commands.h"

#include <QStringList>

// The windows that commands open, written to a log instead: "copy:<folder>",
// "shot:<picture>", "about".
class RecordedWindows final : public TCommandWindows
{
public:
    explicit RecordedWindows(QStringList &log)
        : m_log(log)
    {
    }
    void Copy(const TContentPath &folder) override { m_log << "copy:" + folder.Text(); }
    void Screenshot(const TContentPath &path) override { m_log << "shot:" + path.Text(); }
    void About() override { m_log << "about"; }

private:
    QStringList &m_log;
};
