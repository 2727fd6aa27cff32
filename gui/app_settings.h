// The settings every page of kelmuxw shares, and the store that keeps them
// between runs: QSettings in INI format per user (under $XDG_CONFIG_HOME),
// organisation "Tenvar Development", application "kelmux GUI", group "Init".
// A missing or unreadable store gives the defaults.
#pragma once

#include <QString>

inline constexpr char kOrganisationName[] = "Tenvar Development";
inline constexpr char kApplicationName[] = "kelmux GUI";

// The output folder and overwrite flag that every list page edits.
struct AppSettings {
  QString output_folder;
  int overwrite = 0; // 1: existing outputs are replaced
};

// The main window's stored top-left corner (of its own area, below the frame
// a window manager adds: stored and restored as the same thing); -1 where
// nothing is stored.
struct WindowPosition {
  int x = -1;
  int y = -1;
};

// "OutputFolder" (the current folder when empty or absent) and "Overwrite" (0).
AppSettings load_app_settings();
void save_app_settings(const AppSettings& settings);

// "PosX" and "PosY", each -1 when absent or not a number.
WindowPosition load_window_position();
void save_window_position(const WindowPosition& position);
