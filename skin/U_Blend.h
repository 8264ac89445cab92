#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

// Sets a window's alpha value (0 transparent, 255 opaque) and makes it reach the window
// system before returning.
void SetAlphaBlendValue(QWidget *form, uint8_t value);
uint8_t AlphaBlendValue(const QWidget *form);

// Fades a window in (towards 255) or out (towards 0) by a step, blocking until done.
void BlendForm(QWidget *form, uint8_t step, bool in);

// Tests watch the values set; a hook replaces the window system's setter and the pacing.
using TAlphaHook = std::function<void(QWidget *form, uint8_t value)>;
void SetAlphaHook(TAlphaHook hook);
