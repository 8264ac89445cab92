#pragma once

// Shows the exception being handled in the application's error box; call from a catch block.
void HandOverToApplication() noexcept;

// Runs one entry from Qt into the program (a slot, an event handler, a timer's tick, a lambda
// connected to a signal): whatever it throws goes to the application's error handler here, as
// the one box the user sees, and the program goes on. Nothing is thrown through Qt's frames.
template <typename Entry>
void Guarded(Entry &&entry) { try { entry(); } catch (...) { HandOverToApplication(); } }
