#include "gui/app_settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <memory>

#include "platform/special_file.h"

namespace {

constexpr char kGroup[] = "Init";
constexpr char kOutputFolder[] = "OutputFolder";
constexpr char kOverwrite[] = "Overwrite";
constexpr char kPosX[] = "PosX";
constexpr char kPosY[] = "PosY";

// $XDG_CONFIG_HOME/<organisation>/<application>.ini
QString store_path() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + '/' +
         kOrganisationName + '/' + kApplicationName + ".ini";
}

// The per-user store, opened on the "Init" group. Something other than a
// regular file at its name (a FIFO, a device, or a link to one) counts as an
// empty store and is never opened nor replaced.
class SettingsStore {
public:
  SettingsStore() {
    const QString path = store_path();
    if (names_special_file(QFile::encodeName(path).constData()))
      return;
    settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
    settings_->beginGroup(kGroup);
  }

  // A store that cannot be parsed counts as empty.
  QVariant value(const char* key) const {
    return settings_ && settings_->status() == QSettings::NoError ? settings_->value(key)
                                                                  : QVariant();
  }

  QString text(const char* key) const { return value(key).toString(); }

  int integer(const char* key, int fallback) const {
    bool ok = false;
    int number = value(key).toInt(&ok);
    return ok ? number : fallback;
  }

  void set(const char* key, const QVariant& v) {
    if (settings_)
      settings_->setValue(key, v);
  }

private:
  std::unique_ptr<QSettings> settings_;
};

} // namespace

AppSettings load_app_settings() {
  SettingsStore store;
  AppSettings settings;
  settings.output_folder = store.text(kOutputFolder);
  if (settings.output_folder.isEmpty())
    settings.output_folder = QDir::currentPath();
  settings.overwrite = store.integer(kOverwrite, 0) != 0 ? 1 : 0;
  return settings;
}

void save_app_settings(const AppSettings& settings) {
  SettingsStore store;
  store.set(kOutputFolder, settings.output_folder);
  store.set(kOverwrite, settings.overwrite);
}

WindowPosition load_window_position() {
  SettingsStore store;
  return {store.integer(kPosX, -1), store.integer(kPosY, -1)};
}

void save_window_position(const WindowPosition& position) {
  SettingsStore store;
  store.set(kPosX, position.x);
  store.set(kPosY, position.y);
}
