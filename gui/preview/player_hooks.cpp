// The player library's hooks in kelmuxw, which reads a movie's sound through
// it for the Preview window: its errors go into kelmuxw's message boxes; a
// sound stream opens at once, so no progress shows.
#include <QString>

#include <cerrno>
#include <cstring>

#include "gui/message_box.h"
#include "gui/preview/player_hooks.h"
#include "player/formats/player_hooks.h"

namespace {
int quiet_depth = 0;
} // namespace

QuietPlayerErrors::QuietPlayerErrors() { ++quiet_depth; }
QuietPlayerErrors::~QuietPlayerErrors() { --quiet_depth; }

void show_error_box(const char* text) {
  if (quiet_depth == 0)
    show_message_box(nullptr, QString::fromUtf8(text), QMessageBox::Critical);
}

void report_system_error(const char* text) {
  const int saved = errno; // before anything below can change it
  if (quiet_depth > 0)
    return;
  QString message = QString::fromUtf8(text);
  if (saved != 0)
    message += QStringLiteral("\n\nReason:\n") + QString::fromLocal8Bit(std::strerror(saved));
  show_message_box(nullptr, message, QMessageBox::Critical);
}

void progress_begin(const char*) {}
void progress_set(int) {}
void progress_end() {}
