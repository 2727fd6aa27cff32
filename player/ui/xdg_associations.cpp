#include "player/ui/xdg_associations.h"

#include "player/ui/mimeapps_list.h"
#include "player/ui/program_path.h"
#include "platform/special_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <cstring>
#include <optional>

namespace {

// The header mark a file type starts with. ADS files share their extension
// with Ada sources, which the desktop already knows by name, so their mark
// must be read before any name is looked at (priority 80 and above). WUK
// files are ADS files under another name: their package gives the name
// alone, so that a .wuk association leaves .ads files to the desktop.
struct HeaderMark {
  const char* extension;
  const char* mark;
  int priority;
};

constexpr HeaderMark kHeaderMarks[] = {
    {".ads", "KWhd", 80},
    {".lom", "LOMp", 50},
};

const HeaderMark* header_mark(std::string_view extension) {
  for (const HeaderMark& mark : kHeaderMarks)
    if (extension == mark.extension)
      return &mark;
  return nullptr;
}

// The file kinds whose extension is not their type's name.
struct SharedKind {
  const char* extension;
  const char* kind;
};

constexpr SharedKind kSharedKinds[] = {{"wuk", "ads"}};

constexpr char kPackagePrefix[] = "wavory-";

QString data_home() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString mime_dir() { return data_home() + QStringLiteral("/mime"); }

// "Wavory.LOM" gives "wavory-lom", the name of its package.
QString type_stem(std::string_view prog_id) {
  return QString::fromUtf8(prog_id.data(), static_cast<qsizetype>(prog_id.size()))
      .toLower()
      .replace(QLatin1Char('.'), QLatin1Char('-'));
}

// The type a package of ours defines: "wavory-lom" gives audio/x-qel-lom,
// "wavory-wuk" audio/x-qel-ads.
std::string stem_mime_type(const QString& stem) {
  std::string kind = stem.section(QLatin1Char('-'), 1).toStdString();
  for (const SharedKind& shared : kSharedKinds)
    if (kind == shared.extension)
      kind = shared.kind;
  return "audio/x-qel-" + kind;
}

QString package_path(std::string_view prog_id) {
  return mime_dir() + QStringLiteral("/packages/") + type_stem(prog_id) + QStringLiteral(".xml");
}

QString desktop_entry_path() {
  return data_home() + QStringLiteral("/applications/") + QString::fromLatin1(kWavoryDesktopId);
}

QString mimeapps_path() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/mimeapps.list");
}

QString glob_element(std::string_view extension) {
  return QStringLiteral("<glob pattern=\"*%1\"/>")
      .arg(QString::fromUtf8(extension.data(), static_cast<qsizetype>(extension.size()))
               .toHtmlEscaped());
}

bool is_special(const QString& path) {
  return names_special_file(QFile::encodeName(path).constData());
}

// The file's bytes; empty when it does not exist or is no regular file (a
// FIFO or a device is never opened), none when it exists but cannot be read
// (and so must not be rewritten).
std::optional<QByteArray> read_file(const QString& path) {
  QFile file(path);
  if (!file.exists() || is_special(path))
    return QByteArray();
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  return file.readAll();
}

bool holds_glob(const QString& package, std::string_view extension) {
  const auto text = read_file(package);
  return text && text->contains(glob_element(extension).toUtf8());
}

// Replaces the file as a whole, or leaves it as it was; something other than
// a regular file at the name is left alone.
void write_file(const QString& path, const QByteArray& content) {
  if (is_special(path))
    return;
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size())
    file.commit();
}

// Rewrites mimeapps.list with one edit, unless it cannot be read.
template <typename Edit> void edit_mimeapps_list(Edit edit) {
  const QString path = mimeapps_path();
  if (const auto text = read_file(path))
    write_file(path, QByteArray::fromStdString(edit(text->toStdString())));
}

QByteArray package_xml(std::string_view extension, std::string_view prog_id,
                       const char* description) {
  QString xml = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
  xml += QStringLiteral("  <mime-type type=\"%1\">\n")
             .arg(QString::fromStdString(association_mime_type(prog_id)));
  xml += QStringLiteral("    <comment>%1</comment>\n")
             .arg(QString::fromUtf8(description).toHtmlEscaped());
  xml += QStringLiteral("    ") + glob_element(extension) + QLatin1Char('\n');
  if (const HeaderMark* mark = header_mark(extension))
    xml += QStringLiteral("    <magic priority=\"%1\">\n"
                          "      <match type=\"string\" offset=\"0\" value=\"%2\"/>\n"
                          "    </magic>\n")
               .arg(mark->priority)
               .arg(QString::fromLatin1(mark->mark));
  xml += QStringLiteral("  </mime-type>\n</mime-info>\n");
  return xml.toUtf8();
}

// Runs one of the desktop's cache builders on a folder.
void update_cache(const QString& tool, const QString& folder) {
  QProcess update;
  update.start(tool, {folder});
  update.waitForFinished(60000);
}

void update_mime_database() { update_cache(QStringLiteral("update-mime-database"), mime_dir()); }

// The same program as the packaged entry, started from where it runs now. It
// takes the packaged entry's place for this user (same id), so it lists every
// sound type the program reads, whichever are its defaults, and the folder's
// type cache is rebuilt: GLib finds an entry's types only there.
void write_desktop_entry() {
  const QString entry = QStringLiteral("[Desktop Entry]\n"
                                       "Type=Application\n"
                                       "Name=Wavory\n"
                                       "GenericName=Sound Player and Converter\n"
                                       "Comment=Play/Convert audio from Qel games\n"
                                       "Exec=%1\n"
                                       "Icon=wavory\n"
                                       "Terminal=false\n"
                                       "Categories=AudioVideo;Audio;Player;\n"
                                       "MimeType=%2\n"
                                       "Keywords=ADS;WUK;LOM;VAS;STZ;ZMS;WAV;ADPCM;\n")
                            .arg(QString::fromStdString(desktop_exec_line(program_path())),
                                 QString::fromLatin1(kWavorySoundTypes));
  write_file(desktop_entry_path(), entry.toUtf8());
  update_cache(QStringLiteral("update-desktop-database"), QFileInfo(desktop_entry_path()).path());
}

// Whether another of our packages still defines the ProgID's type (the .wuk
// and .ads packages share one).
bool type_kept_by_another_package(std::string_view prog_id) {
  const QString own = type_stem(prog_id);
  const QStringList packages =
      QDir(mime_dir() + QStringLiteral("/packages"))
          .entryList({QString::fromLatin1(kPackagePrefix) + QStringLiteral("*.xml")}, QDir::Files);
  for (const QString& package : packages) {
    const QString stem = package.chopped(4);
    if (stem != own && stem_mime_type(stem) == stem_mime_type(own))
      return true;
  }
  return false;
}

} // namespace

std::string association_mime_type(std::string_view prog_id) {
  return stem_mime_type(type_stem(prog_id));
}

std::string desktop_exec_line(std::string_view program) {
  constexpr char kReserved[] = " \t\n\"'\\><~|&;$*?#()`";
  const bool quoted = program.empty() || program.find_first_of(kReserved) != std::string::npos;
  std::string argument = quoted ? "\"" : "";
  for (char c : program) {
    if (c == '%')
      argument += '%'; // "%%" is a literal percent sign, not a field code
    else if (quoted && std::strchr("\"`$\\", c) != nullptr)
      argument += '\\';
    argument += c;
  }
  if (quoted)
    argument += '"';
  argument += " %f";
  // The value is a string as well: its own escapes come on top.
  std::string value;
  for (char c : argument) {
    switch (c) {
    case '\\':
      value += "\\\\";
      break;
    case '\n':
      value += "\\n";
      break;
    case '\t':
      value += "\\t";
      break;
    case '\r':
      value += "\\r";
      break;
    default:
      value += c;
    }
  }
  return value;
}

bool is_associated(const char* extension, const char* prog_id) {
  const auto list = read_file(mimeapps_path());
  return holds_glob(package_path(prog_id), extension) && QFileInfo::exists(desktop_entry_path()) &&
         list &&
         default_application(list->toStdString(), association_mime_type(prog_id)) ==
             kWavoryDesktopId;
}

void associate_extension(const char* extension, const char* prog_id, const char* description) {
  write_file(package_path(prog_id), package_xml(extension, prog_id, description));
  update_mime_database();
  write_desktop_entry();
  edit_mimeapps_list([&](const std::string& text) {
    return set_default_application(text, association_mime_type(prog_id), kWavoryDesktopId);
  });
}

void remove_association(const char* extension, const char* prog_id) {
  if (QFileInfo::exists(mimeapps_path()) && !type_kept_by_another_package(prog_id))
    edit_mimeapps_list([&](const std::string& text) {
      return remove_default_application(text, association_mime_type(prog_id));
    });
  const QString package = package_path(prog_id);
  if (holds_glob(package, extension) && QFile::remove(package))
    update_mime_database();
}
