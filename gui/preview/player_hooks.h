// kelmuxw binds the player library's hooks (player/formats/player_hooks.h):
// its errors show in kelmuxw's message boxes, except while a
// QuietPlayerErrors lives, as when the Preview looks for a movie's sound.
#pragma once

class QuietPlayerErrors {
public:
  QuietPlayerErrors();
  ~QuietPlayerErrors();
  QuietPlayerErrors(const QuietPlayerErrors&) = delete;
  QuietPlayerErrors& operator=(const QuietPlayerErrors&) = delete;
};
