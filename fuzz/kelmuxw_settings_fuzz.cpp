// kelmuxw's settings store reading an INI file of any bytes as the user's
// file: the output folder is never empty, the overwrite flag is 0 or 1, and
// what is saved reads back the same.
#include <QByteArray>
#include <QSettings>
#include <QString>

#include <cstdlib>

#include "fuzz/settings_fuzz_folder.h"
#include "gui/app_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static SettingsFuzzFolder folders;
  const std::string home = folders.next();
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(home));
  SettingsFuzzFolder::write(home + "/" + kOrganisationName + "/" + kApplicationName + ".ini", data,
                            size);
  const AppSettings loaded = load_app_settings();
  if (loaded.output_folder.isEmpty() || (loaded.overwrite != 0 && loaded.overwrite != 1))
    std::abort();
  const WindowPosition position = load_window_position();
  save_app_settings(loaded);
  save_window_position(position);
  const AppSettings again = load_app_settings();
  const WindowPosition position_again = load_window_position();
  if (again.output_folder != loaded.output_folder || again.overwrite != loaded.overwrite ||
      position_again.x != position.x || position_again.y != position.y)
    std::abort();
  return 0;
}
