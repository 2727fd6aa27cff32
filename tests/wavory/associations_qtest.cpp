// Wavory as the desktop's player of a file type, in fresh XDG folders, with
// the desktop's own tools as judges: xdg-mime (shared MIME info through
// File::MimeInfo, the user's defaults), gio (GLib's type detection and
// launching), desktop-file-validate.
#include "player/ui/mimeapps_list.h"
#include "player/ui/program_path.h"
#include "player/ui/xdg_associations.h"
#include "tests/support/process.h"
#include "tests/support/qt_test_main.h"
#include "tests/support/special_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Tests the association code at two levels. The edits of mimeapps.list and the quoting of the Exec
// line are checked as plain string functions, with rows of input and expected text. The other
// tests install and remove associations in the folders that the XDG variables name, then ask the
// desktop's tools for a file's type, its default program and the result of a launch. The path
// helpers read the environment at the time of the call, and cleanup empties the data folder and
// deletes the user's list after a test, so tests share no associations. Sample files lie outside
// those folders and stay.
QString data_home() { return qEnvironmentVariable("XDG_DATA_HOME"); }
QString mimeapps_path() { return qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list"; }
QString desktop_entry_path() { return data_home() + "/applications/wavory.desktop"; }

// A file that can't be opened reads as empty, so a missing mimeapps.list looks like an empty one.
// Tests that care about the difference use QFile::exists.
QByteArray read_text(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders and replaces old content. A failed QVERIFY leaves only this helper:
// the test is marked as failed, but its next lines still run.
void write_text(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(text), text.size());
}

// What a program prints, without its final line feed; empty when it fails.
QString output_of(const std::vector<std::string>& argv) {
  const ProcessResult result = run_process(argv);
  // A failed tool gives an empty string, which then fails any comparison with an expected type or
  // entry name.
  if (result.status != 0)
    return {};
  return QString::fromStdString(result.out).trimmed();
}

QString file_type(const QString& path) {
  return output_of({"xdg-mime", "query", "filetype", path.toStdString()});
}

// The desktop's default; with none chosen, the first entry that lists the
// type (Wavory's own, for our types).
QString default_for(const char* type) { return output_of({"xdg-mime", "query", "default", type}); }

// Whether the user's mimeapps.list names a default for the type.
bool default_chosen(const char* type) {
  // Searches for the key at the start of a line and takes no account of the group it stands in.
  // The tests that call it therefore begin without kUserList, which has our type under Added
  // Associations. The leading line feed also means that a key on the very first line is not found.
  return read_text(mimeapps_path()).contains("\n" + QByteArray(type) + "=");
}

// GLib's guess from the name and the first bytes, as file managers see it.
QString gio_type(const QString& path) {
  // gio prints other lines before the attribute, so the answer is whatever follows the label.
  // Without the label section() gives an empty string.
  const QString info =
      output_of({"gio", "info", "-a", "standard::content-type", path.toStdString()});
  return info.section(QStringLiteral("standard::content-type: "), 1).trimmed();
}

// A user's mimeapps.list with lines of other programs, our type among them
// in a group that is not the defaults.
const QByteArray kUserList = "# chosen in the file manager\n"
                             "[Added Associations]\n"
                             "audio/x-qel-lom=other.desktop;\n"
                             "text/plain=gedit.desktop;\n"
                             "\n"
                             "[Default Applications]\n"
                             "text/plain=gedit.desktop;\n"
                             "image/png=eog.desktop;\n"
                             "\n"
                             "[Removed Associations]\n"
                             "audio/mpeg=totem.desktop;\n";

} // namespace

// Qt Test calls the private slots by itself; a slot whose name ends in _data supplies the rows for
// the slot named like it without that ending.
class AssociationsTest : public QObject {
  Q_OBJECT

  QTemporaryDir files_;
  // Stays empty. It is a member because XDG_CONFIG_DIRS names it for the whole run, and the folder
  // is deleted with the object.
  QTemporaryDir system_config_;

  // A name used again overwrites the earlier sample, as x.lom does in several tests.
  QString sample(const char* name, const QByteArray& content) {
    const QString path = files_.filePath(QString::fromLatin1(name));
    write_text(path, content);
    return path;
  }

private slots:
  void initTestCase() {
    // The generic desktop of xdg-utils, and no system-wide defaults.
    qunsetenv("XDG_CURRENT_DESKTOP");
    // xdg-mime looks at both variables to work out which desktop it runs under, so clearing only
    // one is not enough.
    qunsetenv("DESKTOP_SESSION");
    qputenv("XDG_CONFIG_DIRS", system_config_.path().toLocal8Bit());
  }

  // Runs after a test or data row, even a failed one. It deletes the whole data folder, so
  // XDG_DATA_HOME must name a scratch folder before the tests start.
  void cleanup() {
    QDir(data_home()).removeRecursively();
    QDir().mkpath(data_home());
    QFile::remove(mimeapps_path());
  }

  // The third column is the result of removing from the second, not from the first. That is why
  // the row without a file ends with a bare group header and not with empty text.
  void mimeapps_list_edits_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after_set");
    QTest::addColumn<QByteArray>("after_remove");
    QTest::newRow("no file") << QByteArray()
                             << QByteArray(
                                    "[Default Applications]\naudio/x-qel-lom=wavory.desktop;\n")
                             << QByteArray("[Default Applications]\n");
    // A missing group is appended at the end, with an empty line to set it off from the group
    // before it.
    QTest::newRow("other groups only")
        << QByteArray("[Added Associations]\ntext/plain=gedit.desktop;\n")
        << QByteArray("[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
                      "audio/x-qel-lom=wavory.desktop;\n")
        << QByteArray(
               "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n");
    // The new line goes after the last entry and before the empty line, so the gap in front of the
    // next group stays where it was.
    QTest::newRow("added after the group's last line")
        << QByteArray("[Default Applications]\ntext/plain=a.desktop;\n\n[Other]\nx=y\n")
        << QByteArray(
               "[Default Applications]\ntext/plain=a.desktop;\naudio/x-qel-lom=wavory.desktop;\n"
               "\n[Other]\nx=y\n")
        << QByteArray("[Default Applications]\ntext/plain=a.desktop;\n\n[Other]\nx=y\n");
    // The key matches despite the spaces around the equals sign, and the whole list of two
    // programs gives way to ours. The last line, z=1, must not gain a line ending.
    QTest::newRow("another default replaced, spaces and no final line feed")
        << QByteArray("[Default Applications]\r\naudio/x-qel-lom = vlc.desktop;mpv.desktop;\r\nz=1")
        << QByteArray("[Default Applications]\r\naudio/x-qel-lom=wavory.desktop;\r\nz=1")
        << QByteArray("[Default Applications]\r\nz=1");
    // Added lines, the empty one included, take over the line ending the file already uses.
    QTest::newRow("carriage returns kept")
        << QByteArray("[Added Associations]\r\nx=y\r\n")
        << QByteArray("[Added Associations]\r\nx=y\r\n\r\n[Default Applications]\r\n"
                      "audio/x-qel-lom=wavory.desktop;\r\n")
        << QByteArray("[Added Associations]\r\nx=y\r\n\r\n[Default Applications]\r\n");
    QTest::newRow("empty group") << QByteArray("[Default Applications]\n")
                                 << QByteArray(
                                        "[Default Applications]\naudio/x-qel-lom=wavory.desktop;\n")
                                 << QByteArray("[Default Applications]\n");
    // Keys are compared whole: audio/x-qel-lomx merely begins like our type, and the other line
    // begins with a number sign. Both must survive the set and the removal.
    QTest::newRow("a longer type and a comment are not ours")
        << QByteArray("[Default "
                      "Applications]\naudio/x-qel-lomx=a.desktop;\n#audio/x-qel-lom=b.desktop;\n")
        << QByteArray("[Default "
                      "Applications]\naudio/x-qel-lomx=a.desktop;\n#audio/x-qel-lom=b.desktop;\n"
                      "audio/x-qel-lom=wavory.desktop;\n")
        << QByteArray("[Default "
                      "Applications]\naudio/x-qel-lomx=a.desktop;\n#audio/x-qel-lom=b.desktop;\n");
  }

  void mimeapps_list_edits() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after_set);
    QFETCH(QByteArray, after_remove);
    const std::string set =
        set_default_application(before.toStdString(), "audio/x-qel-lom", "wavory.desktop");
    QCOMPARE(QByteArray::fromStdString(set), after_set);
    QCOMPARE(default_application(set, "audio/x-qel-lom"), std::string("wavory.desktop"));
    // Works on the text that was just set, so a row covers the round trip.
    QCOMPARE(QByteArray::fromStdString(remove_default_application(set, "audio/x-qel-lom")),
             after_remove);
  }

  void first_listed_default_is_the_default() {
    // The value is a list separated by semicolons: the first entry counts, with the spaces around
    // it taken off.
    QCOMPARE(default_application("[Default Applications]\na/b= x.desktop ;y.desktop;\n", "a/b"),
             std::string("x.desktop"));
    // An entry in Added Associations offers a program without making it the default, so the answer
    // is an empty string.
    QCOMPARE(default_application("[Added Associations]\na/b=x.desktop;\n", "a/b"), std::string());
  }

  // Two layers of escaping meet here. Inside double quotes a backslash goes before a quote,
  // backtick, dollar sign or backslash; then the desktop file's own string rules double each
  // backslash. The C++ literals below double them once more.
  void exec_line_quoting_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    // Without special characters the path stays unquoted. In the rows that do need quotes, %f
    // stays outside them.
    QTest::newRow("plain") << "/usr/bin/wavory"
                           << "/usr/bin/wavory %f";
    QTest::newRow("space") << "/opt/my apps/wavory"
                           << "\"/opt/my apps/wavory\" %f";
    // The dollar sign becomes \$ and then \\$, so the file holds two backslashes before it.
    QTest::newRow("dollar") << "/opt/a$b/wavory"
                            << "\"/opt/a\\\\$b/wavory\" %f";
    QTest::newRow("quote and backtick") << "/opt/a\"b`c/wavory"
                                        << "\"/opt/a\\\\\"b\\\\`c/wavory\" %f";
    // One backslash in the path becomes two for the quoting and four for the string rules.
    QTest::newRow("backslash") << "/opt/a\\b/wavory"
                               << "\"/opt/a\\\\\\\\b/wavory\" %f";
    // A single percent sign would start a field code such as %f, so it is doubled. It does not
    // call for quotes.
    QTest::newRow("percent") << "/opt/100%/wavory"
                             << "/opt/100%%/wavory %f";
    // An apostrophe needs the double quotes but no backslash.
    QTest::newRow("apostrophe") << "/opt/it's/wavory"
                                << "\"/opt/it's/wavory\" %f";
  }

  void exec_line_quoting() {
    QFETCH(QString, program);
    QFETCH(QString, exec);
    QCOMPARE(QString::fromStdString(desktop_exec_line(program.toStdString())), exec);
  }

  // GLib reads the Exec line back and starts the program with the file:
  // a script in a folder whose name needs every kind of quoting. (Not a
  // percent sign: GLib looks for the program before it undoes "%%".)
  void desktop_launcher_runs_the_program_with_the_file() {
    const QString folder = files_.filePath("it's a $dir `with` \"quotes\" \\ (and spaces)");
    QVERIFY(QDir().mkpath(folder));
    // The program's own name has a space too, so quoting must cover the last part of the path as
    // well as the folder.
    const QString program = folder + "/wav ory";
    const QString record = files_.filePath("arguments.txt");
    // The script writes its arguments, one to a line, to a .part file and renames it when done.
    // The record therefore never exists half written. Its path goes into single quotes, so it must
    // not run through the folder with the apostrophe.
    write_text(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.toUtf8() + ".part'\nmv '" +
                            record.toUtf8() + ".part' '" + record.toUtf8() + "'\n");
    // A written file is not executable by itself, and the launcher can only start one that is.
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString entry = files_.filePath("launch.desktop");
    write_text(entry, "[Desktop Entry]\nType=Application\nName=Wavory\nExec=" +
                          QByteArray::fromStdString(desktop_exec_line(program.toStdString())) +
                          "\n");
    const ProcessResult validate = run_process({"desktop-file-validate", entry.toStdString()});
    // The validator prints nothing for a correct entry, so warnings on either output fail the test
    // too.
    QCOMPARE(QString::fromStdString(validate.out + validate.err), QString());
    // The space in the sound's name shows whether the path arrives as one argument; split in two,
    // it would fill two lines of the record.
    const QString sound = sample("a b.lom", "LOMp");
    const ProcessResult launch =
        run_process({"gio", "launch", entry.toStdString(), sound.toStdString()});
    QCOMPARE(launch.status, 0);
    // gio launch can return before the program has done its work, so the test waits up to ten
    // seconds for the record.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
    QCOMPARE(read_text(record), sound.toUtf8() + "\n");
  }

  void lom_association_is_installed_and_removed() {
    const QString lom = sample("x.lom", QByteArray("LOMp").append(60, '\0'));
    // This list has our type under Added Associations, with another program. The next check shows
    // that such a line does not count as an association.
    write_text(mimeapps_path(), kUserList);
    QVERIFY(!is_associated(".lom", "Wavory.LOM"));
    QVERIFY(file_type(lom) != "audio/x-qel-lom");

    associate_extension(".lom", "Wavory.LOM", "Okaro Marl Sound");
    QVERIFY(is_associated(".lom", "Wavory.LOM"));
    QCOMPARE(file_type(lom), QStringLiteral("audio/x-qel-lom"));
    // An empty file has no content to go by, so the type must come from the name, whatever its
    // case.
    QCOMPARE(file_type(sample("upper.LOM", "")), QStringLiteral("audio/x-qel-lom"));
    QCOMPARE(default_for("audio/x-qel-lom"), QStringLiteral("wavory.desktop"));
    // The description as the MIME database compiled it.
    QVERIFY(read_text(data_home() + "/mime/audio/x-qel-lom.xml")
                .contains("<comment>Okaro Marl Sound</comment>"));
    QCOMPARE(QString::fromStdString(
                 run_process({"desktop-file-validate", desktop_entry_path().toStdString()}).out),
             QString());
    const QByteArray entry = read_text(desktop_entry_path());
    QVERIFY(entry.contains(
        "\nExec=" + QByteArray::fromStdString(desktop_exec_line(program_path())) + "\n"));
    // The entry lists the full set of sound types even though only .lom was associated.
    QVERIFY(entry.contains("\nMimeType=" + QByteArray(kWavorySoundTypes) + "\n"));
    // One line is added at the end of the defaults group. The comment, the other groups and the
    // order of lines must stay byte for byte.
    QCOMPARE(read_text(mimeapps_path()),
             QByteArray(kUserList).replace("image/png=eog.desktop;\n",
                                           "image/png=eog.desktop;\n"
                                           "audio/x-qel-lom=wavory.desktop;\n"));

    remove_association(".lom", "Wavory.LOM");
    QVERIFY(!is_associated(".lom", "Wavory.LOM"));
    // Removal must give back exactly the text the user had, the entry for our type in the other
    // group included.
    QCOMPARE(read_text(mimeapps_path()), kUserList);
    QVERIFY(file_type(lom) != "audio/x-qel-lom");
    QVERIFY(!QFile::exists(data_home() + "/mime/packages/wavory-lom.xml"));
    // The program still reads the type: the entry keeps it.
    QCOMPARE(read_text(desktop_entry_path()), entry);
  }

  // A FIFO or a device as mimeapps.list (or a link to one) is never opened
  // (a FIFO would hang) and stays what it is through an association and its
  // removal.
  void special_mimeapps_list_is_left_alone_data() { add_special_file_rows(); }

  void special_mimeapps_list_is_left_alone() {
    QFETCH(int, row);
    const SpecialFileCase& c = special_file_cases()[static_cast<std::size_t>(row)];
    QTemporaryDir scratch;
    const std::string name = mimeapps_path().toStdString();
    // Puts the special file, or a link to one, where mimeapps.list belongs. Making a device node
    // can be refused, and then the row is skipped.
    if (!make_special_file(c, scratch.path().toStdString(), name))
      QSKIP("no device nodes may be made here");
    // The query, the association and the removal all meet the special file, so a blocking open in
    // one of them would hang the test here.
    QVERIFY(!is_associated(".lom", "Wavory.LOM"));
    associate_extension(".lom", "Wavory.LOM", "Okaro Marl Sound");
    remove_association(".lom", "Wavory.LOM");
    QVERIFY(still_special_file(c, scratch.path().toStdString(), name));
  }

  void ads_files_are_told_from_ada_sources_by_content() {
    const QString ads = sample("x.ads", QByteArray("KWhd").append(36, '\0'));
    const QString ada = sample("y.ads", "package Sound is\nend Sound;\n");
    // Taken before the association, this shows that the desktop knows Ada sources by the .ads
    // name. The same answer is expected afterwards, while the file that starts with KWhd changes
    // type.
    QCOMPARE(file_type(ada), QStringLiteral("text/x-adasrc"));
    associate_extension(".ads", "Wavory.ADS", "Okaro Qel Sound");
    QCOMPARE(file_type(ads), QStringLiteral("audio/x-qel-ads"));
    QCOMPARE(file_type(ada), QStringLiteral("text/x-adasrc"));
    QCOMPARE(gio_type(ads), QStringLiteral("audio/x-qel-ads"));
    QCOMPARE(gio_type(ada), QStringLiteral("text/x-adasrc"));
    QCOMPARE(default_for("audio/x-qel-ads"), QStringLiteral("wavory.desktop"));
  }

  void all_four_types_at_once() {
    const QByteArray ads_header = QByteArray("KWhd").append(36, '\0');
    const struct {
      const char* extension;
      const char* prog_id;
      const char* type;
      QByteArray content;
    } types[] = {{".wuk", "Wavory.WUK", "audio/x-qel-ads", ads_header},
                 {".lom", "Wavory.LOM", "audio/x-qel-lom", QByteArray("LOMp").append(60, '\0')},
                 {".ads", "Wavory.ADS", "audio/x-qel-ads", ads_header},
                 {".xa2", "Wavory.XA2", "audio/x-qel-xa2", QByteArray(64, '\x5a')}};
    // All associations are made before the first check, so one that undoes an earlier one is
    // noticed. That matters for .wuk and .ads, which share a type.
    for (const auto& type : types)
      associate_extension(type.extension, type.prog_id, "Okaro Qel Sound");
    for (const auto& type : types) {
      QVERIFY(is_associated(type.extension, type.prog_id));
      QCOMPARE(default_for(type.type), QStringLiteral("wavory.desktop"));
      // WUK files are ADS files: one type, named alike by both tools.
      const QString file = sample(qPrintable(QStringLiteral("x") + type.extension), type.content);
      QCOMPARE(gio_type(file), QString::fromLatin1(type.type));
      QCOMPARE(file_type(file), QString::fromLatin1(type.type));
    }
    // The .wuk association keeps the shared type's default; .ads sound files
    // go back to the desktop, which calls them Ada sources by name.
    remove_association(".ads", "Wavory.ADS");
    QVERIFY(!is_associated(".ads", "Wavory.ADS"));
    QVERIFY(is_associated(".wuk", "Wavory.WUK"));
    // The type must still be known for .wuk names after .ads has gone; a sample under a new name
    // shows it.
    QCOMPARE(file_type(sample("y.wuk", ads_header)), QStringLiteral("audio/x-qel-ads"));
    QCOMPARE(default_for("audio/x-qel-ads"), QStringLiteral("wavory.desktop"));
    QCOMPARE(file_type(sample("y.ads", ads_header)), QStringLiteral("text/x-adasrc"));
    remove_association(".wuk", "Wavory.WUK");
    QVERIFY(!is_associated(".wuk", "Wavory.WUK"));
    // The shared default goes only with the second of the two extensions. Removing .ads alone had
    // to leave it in place.
    QVERIFY(!default_chosen("audio/x-qel-ads"));
  }

  // With the installed package (its MIME types and desktop entry in a
  // system data folder, their caches built as the package's triggers do):
  // Wavory's own association names the same type, and its user entry, which
  // takes the packaged entry's place, hides none of the packaged entry's
  // types from GLib.
  void agrees_with_the_installed_package() {
    // Plays the part of a system data folder. The user's folder still comes before it, so an entry
    // of the same name there hides this one.
    QTemporaryDir system;
    const QString source = QStringLiteral(KELMUX_SOURCE_DIR) + "/desktop/";
    write_text(system.filePath("mime/packages/kelmux.xml"), read_text(source + "kelmux.xml"));
    const QByteArray packaged_entry = read_text(source + "wavory.desktop");
    write_text(system.filePath("applications/wavory.desktop"), packaged_entry);
    // Each tool is run on the folder beside it and builds the cache that lookups read. Without
    // these caches the copied files would have no effect.
    const std::pair<const char*, const char*> caches[] = {
        {"update-mime-database", "mime"}, {"update-desktop-database", "applications"}};
    for (const auto& [tool, folder] : caches)
      QCOMPARE(run_process({tool, system.filePath(folder).toStdString()}).status, 0);
    // GLib lists an entry only when its program is found.
    write_text(system.filePath("bin/wavory"), "#!/bin/sh\n");
    QVERIFY(QFile::setPermissions(system.filePath("bin/wavory"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Other tests run in the same process, so both variables are kept here and put back at the
    // end.
    const QByteArray dirs = qgetenv("XDG_DATA_DIRS");
    const QByteArray path = qgetenv("PATH");
    // The scratch folder comes first, and /usr/share stays in the list so that the system's own
    // types remain known.
    qputenv("XDG_DATA_DIRS", system.path().toLocal8Bit() + ":/usr/share");
    qputenv("PATH", system.filePath("bin").toLocal8Bit() + ":" + path);
    // gio mime prints the registered programs one to a line after a tab. Searching with the tab
    // passes over the line about the default program, which could name the same entry.
    const auto glib_handles = [](const char* type) {
      return output_of({"gio", "mime", type}).contains("\twavory.desktop");
    };

    const QString lom = sample("x.lom", QByteArray("LOMp").append(60, '\0'));
    QCOMPARE(file_type(lom), QStringLiteral("audio/x-qel-lom"));
    // These two types are never associated in this test. Asking before and after the association
    // shows whether the user's entry takes them away.
    QVERIFY(glib_handles("audio/x-qel-vas"));
    QVERIFY(glib_handles("audio/x-wav"));

    associate_extension(".lom", "Wavory.LOM", "Okaro Marl Sound");
    QVERIFY(is_associated(".lom", "Wavory.LOM"));
    QCOMPARE(file_type(lom), QStringLiteral("audio/x-qel-lom"));
    QCOMPARE(gio_type(lom), QStringLiteral("audio/x-qel-lom"));
    QCOMPARE(default_for("audio/x-qel-lom"), QStringLiteral("wavory.desktop"));
    QVERIFY(glib_handles("audio/x-qel-vas"));
    QVERIFY(glib_handles("audio/x-wav"));
    // Cuts the entry at the line feed before MimeType and splits it into lines. Part 0 is then
    // empty and part 1 is the whole MimeType line.
    const auto mime_types = [](const QByteArray& entry) {
      return entry.mid(entry.indexOf("\nMimeType=")).split('\n').value(1);
    };
    QCOMPARE(mime_types(read_text(desktop_entry_path())), mime_types(packaged_entry));

    remove_association(".lom", "Wavory.LOM");
    // Removal drops the user's default, while the type itself is still described by the package.
    QVERIFY(!default_chosen("audio/x-qel-lom"));
    QCOMPARE(file_type(lom), QStringLiteral("audio/x-qel-lom")); // the package's type stays
    qputenv("XDG_DATA_DIRS", dirs);
    qputenv("PATH", path);
  }

  void association_needs_every_piece() {
    associate_extension(".xa2", "Wavory.XA2", "Okaro Qel Sound");
    QVERIFY(is_associated(".xa2", "Wavory.XA2"));
    QVERIFY(!is_associated(".wuk", "Wavory.XA2")); // our type is for .xa2 only
    // The user picks another player in the file manager.
    write_text(mimeapps_path(), "[Default Applications]\naudio/x-qel-xa2=vlc.desktop;\n");
    QVERIFY(!is_associated(".xa2", "Wavory.XA2"));
    // Associating again takes the default back from the other player.
    associate_extension(".xa2", "Wavory.XA2", "Okaro Qel Sound");
    QVERIFY(is_associated(".xa2", "Wavory.XA2"));
    QVERIFY(QFile::remove(desktop_entry_path()));
    // The default line still names the entry, but without the entry's file the association does
    // not count.
    QVERIFY(!is_associated(".xa2", "Wavory.XA2"));
  }
};

KELMUX_QTEST_MAIN(AssociationsTest)
#include "associations_qtest.moc"
