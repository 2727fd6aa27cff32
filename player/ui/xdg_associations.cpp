#include "player/ui/xdg_associations.h"

#include "player/ui/mimeapps_list.h"
#include "player/ui/program_path.h"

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
// must be read before any name is looked at (priority 80 and above).
struct HeaderMark {
  const char* extension;
  const char* mark;
  int priority;
};

constexpr HeaderMark kHeaderMarks[] = {
    {".wuk", "KWhd", 50},
    {".ads", "KWhd", 80},
    {".lom", "LOMp", 50},
};

const HeaderMark* header_mark(std::string_view extension) {
  for (const HeaderMark& mark : kHeaderMarks)
    if (extension == mark.extension)
      return &mark;
  return nullptr;
}

constexpr char kPackagePrefix[] = "wavory-";

QString data_home() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString mime_dir() { return data_home() + QStringLiteral("/mime"); }

// "Wavory.LOM" gives "wavory-lom".
QString type_stem(std::string_view prog_id) {
  return QString::fromUtf8(prog_id.data(), static_cast<qsizetype>(prog_id.size()))
      .toLower()
      .replace(QLatin1Char('.'), QLatin1Char('-'));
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

// The file's bytes; empty when it does not exist, none when it exists but
// cannot be read (and so must not be rewritten).
std::optional<QByteArray> read_file(const QString& path) {
  QFile file(path);
  if (!file.exists())
    return QByteArray();
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  return file.readAll();
}

bool holds_glob(const QString& package, std::string_view extension) {
  const auto text = read_file(package);
  return text && text->contains(glob_element(extension).toUtf8());
}

// Replaces the file as a whole, or leaves it as it was.
void write_file(const QString& path, const QByteArray& content) {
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

void update_mime_database() {
  QProcess update;
  update.start(QStringLiteral("update-mime-database"), {mime_dir()});
  update.waitForFinished(60000);
}

// The types whose packages are installed, for the desktop entry's MimeType.
QString installed_types() {
  const QStringList packages =
      QDir(mime_dir() + QStringLiteral("/packages"))
          .entryList({QString::fromLatin1(kPackagePrefix) + QStringLiteral("*.xml")}, QDir::Files,
                     QDir::Name);
  QString types;
  for (QString package : packages)
    types += QStringLiteral("audio/x-") + package.chopped(4) + QLatin1Char(';');
  return types;
}

void write_desktop_entry() {
  QString entry = QStringLiteral("[Desktop Entry]\n"
                                 "Type=Application\n"
                                 "Name=Wavory\n"
                                 "Comment=Play/Convert audio from Qel games\n"
                                 "Exec=%1\n"
                                 "Terminal=false\n"
                                 "Categories=AudioVideo;Audio;Player;\n")
                      .arg(QString::fromStdString(desktop_exec_line(program_path())));
  const QString types = installed_types();
  if (!types.isEmpty())
    entry += QStringLiteral("MimeType=") + types + QLatin1Char('\n');
  write_file(desktop_entry_path(), entry.toUtf8());
}

} // namespace

std::string association_mime_type(std::string_view prog_id) {
  return "audio/x-" + type_stem(prog_id).toStdString();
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
  if (QFileInfo::exists(mimeapps_path()))
    edit_mimeapps_list([&](const std::string& text) {
      return remove_default_application(text, association_mime_type(prog_id));
    });
  const QString package = package_path(prog_id);
  if (holds_glob(package, extension) && QFile::remove(package))
    update_mime_database();
  if (QFileInfo::exists(desktop_entry_path()))
    write_desktop_entry();
}
