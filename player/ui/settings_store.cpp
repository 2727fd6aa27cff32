#include "player/ui/settings_store.h"

#include "player/ui/program_path.h"
#include "platform/special_file.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace {

const QString kFileName = QStringLiteral("/Tallowind/Wavory.ini");
const QString kLegacyGroup = QStringLiteral("1.0");
const QString kProgramPathKey = QStringLiteral("Default");

struct NumberValue {
  const char* name;
  std::uint32_t WavorySettings::*field;
  std::uint32_t min;
  std::uint32_t max;
};

constexpr NumberValue kNumbers[] = {
    {"LOM version", &WavorySettings::lom_version, 0, kLomVersionMax},
    {"ZMS scan size", &WavorySettings::zms_scan_size, 0, (kScanSizeMaxMiB + 1) * kBytesPerMiB - 1},
    {"RAW PCM default frequency", &WavorySettings::raw_pcm_frequency, kRawFrequencyMin,
     kRawFrequencyMax},
    {"RAW ADPCM default frequency", &WavorySettings::raw_adpcm_frequency, kRawFrequencyMin,
     kRawFrequencyMax},
};

// On or off, stored as the text "True" or "False".
struct SwitchValue {
  const char* name;
  std::uint32_t WavorySettings::*field;
};

constexpr SwitchValue kSwitches[] = {
    {"Okaro ADPCM extended flags", &WavorySettings::extended_flags},
    {"ZMS full scan", &WavorySettings::zms_full_scan},
};

QString user_file() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + kFileName;
}

QStringList system_files() {
  QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
  if (dirs.isEmpty())
    dirs = QStringLiteral("/etc/xdg");
  QStringList files;
  for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
    if (QDir::isAbsolutePath(dir))
      files << dir + kFileName;
  return files;
}

// The files that could be read, the user's first: a value comes from the
// first file that holds it. Each file is opened once: Qt keeps a parsed file
// for the process and reports a corrupt one only to the first opener.
class SettingsFiles {
public:
  SettingsFiles() {
    user_read_ = add(user_file());
    for (const QString& file : system_files())
      add(file);
  }

  // The user's file, when it could be read.
  QSettings* user() const { return user_read_ ? files_.front().get() : nullptr; }

  std::optional<QVariant> value(const char* name) const {
    const QString key = QString::fromLatin1(name);
    for (const auto& file : files_)
      if (file->contains(key))
        return file->value(key);
    return std::nullopt;
  }

private:
  bool add(const QString& path) {
    if (names_special_file(QFile::encodeName(path).constData()))
      return false; // a FIFO or a device is no settings file
    auto file = std::make_unique<QSettings>(path, QSettings::IniFormat);
    if (file->status() != QSettings::NoError)
      return false;
    files_.push_back(std::move(file));
    return true;
  }

  std::vector<std::unique_ptr<QSettings>> files_;
  bool user_read_ = false;
};

// A 32-bit number written in decimal digits.
std::optional<std::uint32_t> stored_number(const QVariant& value) {
  if (value.typeId() != QMetaType::QString)
    return std::nullopt;
  const QString text = value.toString();
  if (text.isEmpty() || text.size() > 10)
    return std::nullopt;
  std::uint64_t number = 0;
  for (QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
      return std::nullopt;
    number = number * 10 + static_cast<std::uint64_t>(c.unicode() - u'0');
  }
  if (number > 0xFFFFFFFF)
    return std::nullopt;
  return static_cast<std::uint32_t>(number);
}

// A switch's text counts only when it is four or five bytes long; it is on
// when it reads "True" in any case.
std::optional<std::uint32_t> stored_switch(const QVariant& value) {
  if (value.typeId() != QMetaType::QString)
    return std::nullopt;
  const QString text = value.toString();
  const auto bytes = text.toUtf8().size();
  if (bytes != 4 && bytes != 5)
    return std::nullopt;
  return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ? 1 : 0;
}

void remove_legacy_group(QSettings& user) {
  if (!user.childGroups().contains(kLegacyGroup))
    return;
  user.remove(kLegacyGroup);
  user.sync();
}

} // namespace

void load_settings(WavorySettings& settings) {
  program_path();
  const SettingsFiles files;
  if (QSettings* user = files.user())
    remove_legacy_group(*user);
  const WavorySettings defaults;
  for (const NumberValue& number : kNumbers) {
    const auto stored = files.value(number.name);
    const auto value = stored ? stored_number(*stored) : std::nullopt;
    settings.*number.field =
        (value && *value >= number.min && *value <= number.max) ? *value : defaults.*number.field;
  }
  for (const SwitchValue& entry : kSwitches) {
    const auto stored = files.value(entry.name);
    const auto value = stored ? stored_switch(*stored) : std::nullopt;
    settings.*entry.field = value ? *value : defaults.*entry.field;
  }
}

void save_settings(const WavorySettings& settings) {
  if (names_special_file(QFile::encodeName(user_file()).constData()))
    return; // never replaced by a regular file
  // The file is written whole at sync, so the order of the values is free.
  QSettings user(user_file(), QSettings::IniFormat);
  user.setValue(kProgramPathKey, QString::fromStdString(program_path()));
  for (const SwitchValue& entry : kSwitches)
    user.setValue(QString::fromLatin1(entry.name),
                  settings.*entry.field != 0 ? QStringLiteral("True") : QStringLiteral("False"));
  // Numbers as the text the file holds, the same whether read back from the
  // file or from the copy Qt keeps of it.
  for (const NumberValue& number : kNumbers)
    user.setValue(QString::fromLatin1(number.name), QString::number(settings.*number.field));
  user.sync();
}

namespace {

const QString kOpenFolderKey = QStringLiteral("Last open folder");

} // namespace

QString load_open_folder() {
  const std::optional<QVariant> stored =
      SettingsFiles().value(kOpenFolderKey.toLatin1().constData());
  return stored && stored->typeId() == QMetaType::QString ? stored->toString() : QString();
}

void save_open_folder(const QString& folder) {
  QSettings user(user_file(), QSettings::IniFormat);
  user.setValue(kOpenFolderKey, folder);
  user.sync();
}
