#pragma once

#include <QWidget>

#include <cstdint>

// Sets a window's alpha value (0 transparent, 255 opaque) and makes it reach the window
// system before returning (through the application's services).
void SetAlphaBlendValue(QWidget *form, uint8_t value);
uint8_t AlphaBlendValue(const QWidget *form);

// Fades a window in (towards 255) or out (towards 0) by a step, blocking until done.
void BlendForm(QWidget *form, uint8_t step, bool in);
