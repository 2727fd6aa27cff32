// The settings store in fresh XDG folders: defaults, round trips, the texts
// of the two switches, bad and corrupt files, the legacy group and the
// system-wide fallback file.
#include "player/ui/program_path.h"
#include "player/ui/settings_store.h"
#include "tests/support/qt_test_main.h"
#include "tests/support/special_files.h"
#include "tests/wavory/ui_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// Built from the environment at each call, so it names the file in whatever configuration folder
// is set at that moment.
QString user_file() { return qEnvironmentVariable("XDG_CONFIG_HOME") + "/Tallowind/Wavory.ini"; }

// Writes the file as given (the directory made first). Each write gets a
// time of its own: Qt re-reads a file it has parsed only when its size or
// time changed.
void write_text(const QString& path, const QByteArray& text) {
  // Shared by all calls in the program, so the file times run 1600000001, 1600000002 and so on,
  // and two files of equal size still differ in time.
  static qint64 written = 0;
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(text), text.size());
  // The data must reach the file before the time is set; a later write of buffered bytes would
  // replace that time with the current one.
  QVERIFY(file.flush());
  QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(1600000000 + ++written),
                           QFileDevice::FileModificationTime));
}

QByteArray read_text(const QString& path) {
  QFile file(path);
  // A missing file gives an empty array, the same as an empty file.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A settings record with nothing left at its default, to see what loading sets.
WavorySettings scrambled() {
  // The switches hold 9, which is neither of their two values, so a field that loading leaves
  // untouched shows up in every comparison with the defaults.
  return {.lom_version = 0x77,
          .zms_scan_size = 1,
          .raw_pcm_frequency = 2,
          .raw_adpcm_frequency = 3,
          .extended_flags = 9,
          .zms_full_scan = 9};
}

// Loads over the scrambled record, so a matching result proves that each field was set by
// load_settings and not left over from before.
WavorySettings loaded() {
  WavorySettings settings = scrambled();
  load_settings(settings);
  return settings;
}

// The scan size is 8 MiB, 8 times 1048576. These numbers are written out here instead of taken
// from WavorySettings{}, so a change to the record's own defaults does not silently move the
// expected values.
const WavorySettings kDefaults{.lom_version = 3,
                               .zms_scan_size = 8388608,
                               .raw_pcm_frequency = 48000,
                               .raw_adpcm_frequency = 44100,
                               .extended_flags = 1,
                               .zms_full_scan = 0};

} // namespace

// Each test writes or saves the user's file, loads it through loaded() and compares the record.
// The user's file and the system folders are renewed before every test, so none depends on the
// order in which they run.
class SettingsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> system_dirs_;

private slots:
  void init() {
    QFile::remove(user_file());
    // Replacing the pointer deletes the previous test's folders. The two paths set below do not
    // exist until a test writes into them; the first has precedence over the second.
    system_dirs_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_DIRS",
            (system_dirs_->path() + "/first:" + system_dirs_->path() + "/second").toLocal8Bit());
  }

  // A FIFO or a device at the settings file's name, or a link to one, reads
  // as no file (never opened: a FIFO would hang) and is left as it is when
  // the settings are saved.
  void special_file_is_neither_read_nor_replaced_data() { add_special_file_rows(); }

  void special_file_is_neither_read_nor_replaced() {
    QFETCH(int, row);
    // The data rows carry just an index, since the case itself lives in the table of
    // special_files.h.
    const SpecialFileCase& c = special_file_cases()[static_cast<std::size_t>(row)];
    QTemporaryDir scratch;
    const std::string name = user_file().toStdString();
    // The special file is made directly at the settings file's name, so the folder around it has
    // to exist first.
    QDir().mkpath(QFileInfo(user_file()).path());
    if (!make_special_file(c, scratch.path().toStdString(), name))
      QSKIP("no device nodes may be made here");
    QVERIFY(same_settings(loaded(), kDefaults));
    WavorySettings chosen = kDefaults;
    // Differs from the defaults, so the save has a real change to write and could not be skipped
    // as unnecessary.
    chosen.lom_version = 1;
    save_settings(chosen);
    QVERIFY(still_special_file(c, scratch.path().toStdString(), name));
    // Removed here so that no FIFO or device stays at the settings file's name after the test.
    QFile::remove(user_file());
  }

  void defaults_without_any_file() {
    QVERIFY(same_settings(loaded(), kDefaults));
    QVERIFY(!QFile::exists(user_file())); // loading writes nothing
  }

  void every_value_round_trips() {
    // Each value differs from its default, so a value that was lost on the way would come back as
    // the default and fail the comparison.
    const WavorySettings chosen{.lom_version = 0x20,
                                .zms_scan_size = 9 * 1048576 + 5,
                                .raw_pcm_frequency = 11025,
                                .raw_adpcm_frequency = 22050,
                                .extended_flags = 0,
                                .zms_full_scan = 1};
    save_settings(chosen);
    QVERIFY(same_settings(loaded(), chosen));

    // The stored names, types and texts, read back by Qt's own reader.
    QSettings stored(user_file(), QSettings::IniFormat);
    // Stored in decimal: 0x20 becomes 32, although the options window shows the version in
    // hexadecimal.
    QCOMPARE(stored.value("LOM version").toString(), QStringLiteral("32"));
    QCOMPARE(stored.value("ZMS scan size").toString(), QStringLiteral("9437189"));
    QCOMPARE(stored.value("RAW PCM default frequency").toString(), QStringLiteral("11025"));
    QCOMPARE(stored.value("RAW ADPCM default frequency").toString(), QStringLiteral("22050"));
    // The switches are stored as the words True and False, not as 1 and 0.
    QCOMPARE(stored.value("Okaro ADPCM extended flags").toString(), QStringLiteral("False"));
    QCOMPARE(stored.value("ZMS full scan").toString(), QStringLiteral("True"));
    // Saving also records the path of the running program; the check after this one makes sure
    // that path really names this test program.
    QCOMPARE(stored.value("Default").toString(), QString::fromStdString(program_path()));
    QCOMPARE(QFileInfo(QString::fromStdString(program_path())).fileName(),
             QStringLiteral("wavory_settings_qtest"));
  }

  // The same text is stored for both switches, whose defaults are opposite. A row expecting 1 and
  // 0 therefore means that the text was refused, while equal values mean that it was understood.
  void switch_texts_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<uint>("extended_flags"); // default on
    QTest::addColumn<uint>("full_scan");      // default off
    QTest::newRow("True") << QByteArray("True") << 1u << 1u;
    QTest::newRow("False") << QByteArray("False") << 0u << 0u;
    QTest::newRow("lower case true") << QByteArray("true") << 1u << 1u;
    QTest::newRow("upper case TRUE") << QByteArray("TRUE") << 1u << 1u;
    QTest::newRow("three letters: default") << QByteArray("yes") << 1u << 0u;
    // A text of five letters counts as off whatever it says, while one of three or six letters is
    // refused and gives the default.
    QTest::newRow("five letters, not True") << QByteArray("Falsy") << 0u << 0u;
    QTest::newRow("five letters Truee") << QByteArray("Truee") << 0u << 0u;
    QTest::newRow("six letters: default") << QByteArray("Trueee") << 1u << 0u;
    QTest::newRow("empty: default") << QByteArray("") << 1u << 0u;
    QTest::newRow("a number: default") << QByteArray("1") << 1u << 0u;
    // Qt reads a value with an unquoted comma as a list of strings, not as one text, and a list is
    // refused.
    QTest::newRow("a list: default") << QByteArray("True, True") << 1u << 0u;
  }

  void switch_texts() {
    QFETCH(QByteArray, stored);
    QFETCH(uint, extended_flags);
    QFETCH(uint, full_scan);
    // The INI format of QSettings writes a space in a key as %20, so the raw file must spell the
    // names that way.
    write_text(user_file(), "[General]\nOkaro%20ADPCM%20extended%20flags=" + stored +
                                "\nZMS%20full%20scan=" + stored + "\n");
    const WavorySettings settings = loaded();
    QCOMPARE(settings.extended_flags, extended_flags);
    QCOMPARE(settings.zms_full_scan, full_scan);
  }

  void numbers_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<uint>("expected");
    QTest::newRow("LOM version 0") << QByteArray("LOM%20version") << QByteArray("0") << 0u;
    QTest::newRow("LOM version 255") << QByteArray("LOM%20version") << QByteArray("255") << 255u;
    // One above the largest version; cut down to eight bits it would become 0, which is a valid
    // version, so the range check must see the full number.
    QTest::newRow("LOM version 256: default")
        << QByteArray("LOM%20version") << QByteArray("256") << 3u;
    QTest::newRow("text: default") << QByteArray("LOM%20version") << QByteArray("abc") << 3u;
    QTest::newRow("negative: default") << QByteArray("LOM%20version") << QByteArray("-1") << 3u;
    QTest::newRow("list: default") << QByteArray("LOM%20version") << QByteArray("1, 2") << 3u;
    QTest::newRow("hexadecimal: default")
        << QByteArray("LOM%20version") << QByteArray("0x10") << 3u;
    QTest::newRow("scan size 0") << QByteArray("ZMS%20scan%20size") << QByteArray("0") << 0u;
    // 1000 times 1048576 is 1048576000, so this is the largest size accepted and the next row, one
    // byte more, is the first refused.
    QTest::newRow("scan size 999 MiB and a byte less than 1 more")
        << QByteArray("ZMS%20scan%20size") << QByteArray("1048575999") << 1048575999u;
    QTest::newRow("scan size 1000 MiB: default")
        << QByteArray("ZMS%20scan%20size") << QByteArray("1048576000") << 8388608u;
    // This is 2 to the 32nd power. Narrowed to 32 bits it would turn into 0, a valid scan size, so
    // it has to be refused before any narrowing.
    QTest::newRow("above 32 bits: default")
        << QByteArray("ZMS%20scan%20size") << QByteArray("4294967296") << 8388608u;
    // Unlike the version and the scan size, a rate has no meaning for 0; the range is 11025 to
    // 48000 with both ends included.
    QTest::newRow("PCM rate 0: default")
        << QByteArray("RAW%20PCM%20default%20frequency") << QByteArray("0") << 48000u;
    QTest::newRow("PCM rate 11024: default")
        << QByteArray("RAW%20PCM%20default%20frequency") << QByteArray("11024") << 48000u;
    QTest::newRow("PCM rate 11025")
        << QByteArray("RAW%20PCM%20default%20frequency") << QByteArray("11025") << 11025u;
    QTest::newRow("ADPCM rate 48000")
        << QByteArray("RAW%20ADPCM%20default%20frequency") << QByteArray("48000") << 48000u;
    QTest::newRow("ADPCM rate 48001: default")
        << QByteArray("RAW%20ADPCM%20default%20frequency") << QByteArray("48001") << 44100u;
  }

  void numbers() {
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, stored);
    QFETCH(uint, expected);
    write_text(user_file(), "[General]\n" + key + "=" + stored + "\n");
    QSettings check(user_file(), QSettings::IniFormat); // the file says what the row means
    // Guards the rows themselves: a misspelt key would be ignored by the loader, and every row
    // that expects a default would then pass for the wrong reason.
    QVERIFY(check.contains(QString::fromLatin1(key).replace("%20", " ")));
    const WavorySettings settings = loaded();
    // Picks the field by the start of the key. The ADPCM rate needs no test of its own, because
    // its key does not begin with RAW%20PCM and falls through to the last branch.
    const uint value = key.startsWith("LOM")         ? settings.lom_version
                       : key.startsWith("ZMS")       ? settings.zms_scan_size
                       : key.startsWith("RAW%20PCM") ? settings.raw_pcm_frequency
                                                     : settings.raw_adpcm_frequency;
    QCOMPARE(value, expected);
  }

  void corrupt_or_unreadable_file_gives_defaults() {
    // An unterminated group header makes the whole file unreadable.
    write_text(user_file(), "[General\nLOM%20version=32\nZMS%20full%20scan=True\n");
    QVERIFY(same_settings(loaded(), kDefaults));
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end.
    write_text(user_file(), QByteArray("\x00\xff\xfe garbage\n\x01=\x02\n", 16));
    QVERIFY(same_settings(loaded(), kDefaults));
    // The file has to go before a folder can take its name.
    QFile::remove(user_file());
    QVERIFY(QDir().mkpath(user_file())); // a folder where the file belongs
    QVERIFY(same_settings(loaded(), kDefaults));
    // rmdir removes an empty folder only, so this also shows that loading put nothing inside. It
    // is needed as clean-up too, since init() removes files but not folders.
    QVERIFY(QDir().rmdir(user_file()));
  }

  void legacy_group_is_removed_at_load() {
    write_text(user_file(), "[General]\nLOM%20version=32\n\n[1.0]\nLOM%20version=7\nold=1\n");
    // The version comes from the General group; the 7 in the old group is not taken over.
    QCOMPARE(loaded().lom_version, 32u);
    QSettings stored(user_file(), QSettings::IniFormat);
    QVERIFY(!stored.childGroups().contains("1.0"));
    // Loading drops the old group and adds no keys of its own, so the one value that was stored is
    // all that remains.
    QCOMPARE(stored.allKeys(), QStringList{"LOM version"});
  }

  // The search is made for each value separately: the version is in both folders and comes from
  // the first, the PCM rate is found in the second, and the ADPCM rate is in neither and stays at
  // its default.
  void system_wide_file_gives_what_the_user_has_not_set() {
    write_text(system_dirs_->path() + "/first/Tallowind/Wavory.ini",
               "[General]\nLOM%20version=32\nZMS%20full%20scan=True\n");
    write_text(system_dirs_->path() + "/second/Tallowind/Wavory.ini",
               "[General]\nLOM%20version=64\nRAW%20PCM%20default%20frequency=22050\n");
    WavorySettings settings = loaded();
    QCOMPARE(settings.lom_version, 0x20u); // the first folder that holds it
    QCOMPARE(settings.zms_full_scan, 1u);
    QCOMPARE(settings.raw_pcm_frequency, 22050u);
    QCOMPARE(settings.raw_adpcm_frequency, 44100u);

    // A value in the user's own file goes before both system folders.
    write_text(user_file(), "[General]\nLOM%20version=5\n");
    QCOMPARE(loaded().lom_version, 5u);

    const QByteArray system_before =
        read_text(system_dirs_->path() + "/first/Tallowind/Wavory.ini");
    // The record still holds values that came from the system files; saving it must write to the
    // user's file and leave the system file byte for byte as it was.
    settings.lom_version = 6;
    save_settings(settings);
    QCOMPARE(read_text(system_dirs_->path() + "/first/Tallowind/Wavory.ini"), system_before);
    QCOMPARE(loaded().lom_version, 6u);
  }

  void default_system_folder_is_etc_xdg() {
    // Without XDG_CONFIG_DIRS the fallback is /etc/xdg; with no file there
    // (as on this machine) the defaults hold.
    qunsetenv("XDG_CONFIG_DIRS");
    // The result would depend on the machine if such a file existed, so the test steps aside. The
    // variable removed above is set again by init() before any further test.
    if (QFile::exists("/etc/xdg/Tallowind/Wavory.ini"))
      QSKIP("this machine has a system-wide Wavory file");
    QVERIFY(same_settings(loaded(), kDefaults));
  }
};

KELMUX_QTEST_MAIN(SettingsTest)
#include "settings_qtest.moc"
