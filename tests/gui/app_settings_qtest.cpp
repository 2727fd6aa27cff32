// kelmuxw's settings store in fresh XDG folders: what it saves comes back,
// and a FIFO or a device at its file's name (or a link to one) reads as no
// file, is never opened (a FIFO would hang) and stays what it is after the
// settings and the window position were saved.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "gui/app_settings.h"
#include "tests/support/qt_test_main.h"
#include "tests/support/special_files.h"

namespace {

QString store_file() {
  return qEnvironmentVariable("XDG_CONFIG_HOME") + "/Tenvar Development/kelmux GUI.ini";
}

} // namespace

class AppSettingsTest : public QObject {
  Q_OBJECT

private slots:
  void cleanup() { QFile::remove(store_file()); }

  void saved_values_come_back() {
    save_app_settings({QStringLiteral("/srv/out"), 1});
    save_window_position({12, 34});
    const AppSettings settings = load_app_settings();
    QCOMPARE(settings.output_folder, QStringLiteral("/srv/out"));
    QCOMPARE(settings.overwrite, 1);
    QCOMPARE(load_window_position().x, 12);
    QCOMPARE(load_window_position().y, 34);
  }

  void special_file_is_neither_read_nor_replaced_data() { add_special_file_rows(); }

  void special_file_is_neither_read_nor_replaced() {
    QFETCH(int, row);
    const SpecialFileCase& c = special_file_cases()[static_cast<std::size_t>(row)];
    QTemporaryDir scratch;
    QDir().mkpath(QFileInfo(store_file()).path());
    const std::string name = store_file().toStdString();
    if (!make_special_file(c, scratch.path().toStdString(), name))
      QSKIP("no device nodes may be made here");
    QCOMPARE(load_app_settings().output_folder, QDir::currentPath());
    QCOMPARE(load_window_position().x, -1);
    save_app_settings({QStringLiteral("/srv/out"), 1});
    save_window_position({12, 34});
    QVERIFY(still_special_file(c, scratch.path().toStdString(), name));
  }
};

KELMUX_QTEST_MAIN(AppSettingsTest)
#include "app_settings_qtest.moc"
