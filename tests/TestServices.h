#pragma once

#include "desktop/Application.h"

#include <QWidget>

#include <cstdint>
#include <functional>

// Stands in for the desktop for as long as it lives: what is set here is called instead of
// opening, showing or asking; what is left empty goes to the services in place before it (the
// real ones, or another test's). Alpha values given to `alpha` reach no window system, and
// fades do not wait between them.
//
// Made after the application object and ended before it; the services in place before it
// are back when it ends, also when a test stops half-way, so nothing it captured is called
// afterwards. A local one in a test function stands in only for that function.
class TestServices final : public TServices
{
public:
    std::function<void(const QString &file, const QString &parameters)> open;
    std::function<int(const QString &text, const QString &caption, unsigned flags)> messageBox;
    std::function<int(const QString &text, const QString &caption, const QStringList &buttons)> choose;
    std::function<void(QWidget *form, uint8_t value)> alpha;

    void Open(const QString &file, const QString &parameters) override
    {
        open ? open(file, parameters) : before().Open(file, parameters);
    }
    int MessageBox(const QString &text, const QString &caption, unsigned flags) override
    {
        return messageBox ? messageBox(text, caption, flags) : before().MessageBox(text, caption, flags);
    }
    int Choose(const QString &text, const QString &caption, unsigned icon, const QStringList &buttons,
               int defaultButton, int escapeButton) override
    {
        return choose ? choose(text, caption, buttons)
                      : before().Choose(text, caption, icon, buttons, defaultButton, escapeButton);
    }
    void SetAlpha(QWidget *form, uint8_t value) override { alpha ? alpha(form, value) : before().SetAlpha(form, value); }
    bool PacesFades() const override { return !alpha && before().PacesFades(); }

private:
    TServices &before() const { return m_scope.Previous(); }

    TServicesScope m_scope{*this};
};
