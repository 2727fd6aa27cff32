// The options window driven as a user drives it: its fields, messages and
// buttons, and the four file types it makes Wavory the player of (judged by
// xdg-mime in fresh XDG folders).
#include "player/ui/options_window.h"
#include "player/ui/xdg_associations.h"
#include "tests/support/process.h"
#include "tests/support/qt_test_main.h"
#include "tests/wavory/ui_test_support.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <memory>

namespace {

// Gives the trimmed standard output, or an empty string when the program exits with a failure, so
// a failed query never equals an expected type or desktop entry.
QString output_of(const std::vector<std::string>& argv) {
  const ProcessResult result = run_process(argv);
  return result.status == 0 ? QString::fromStdString(result.out).trimmed() : QString();
}

QString default_for(const char* type) { return output_of({"xdg-mime", "query", "default", type}); }

// The defaults the user chose (mimeapps.list); xdg-mime also names an
// entry that merely lists a type.
QByteArray chosen_defaults() {
  QFile list(qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list");
  // A missing list reads as empty, so the contains() checks also work before any default has been
  // chosen.
  return list.open(QIODevice::ReadOnly) ? list.readAll() : QByteArray();
}

} // namespace

// Every test starts with default settings, an empty box log and an open window. The window writes
// applied values straight into settings_, so the tests read the outcome there; settings_ is
// declared before window_ and therefore outlives it.
class OptionsWindowTest : public QObject {
  Q_OBJECT

  WavorySettings settings_;
  std::unique_ptr<OptionsWindow> window_;
  std::unique_ptr<BoxLog> log_;
  QTemporaryDir files_;
  QTemporaryDir system_config_;

  // Also used to reopen: assigning the new window destroys the previous one, and the new one takes
  // its fields from settings_ and the desktop's associations as they are now.
  void open_window() {
    window_ = std::make_unique<OptionsWindow>(settings_, nullptr);
    window_->show();
    window_->activateWindow();
    // Focus and key handling need an active window; before that, focused() could be null. A
    // failure here returns from this helper but not from the test that called it.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }

  template <typename T = QWidget> T* control(const char* name) const {
    return find_control<T>(*window_, name);
  }
  QLineEdit* edit(const char* name) const { return control<QLineEdit>(name); }
  QCheckBox* box(const char* name) const { return control<QCheckBox>(name); }
  void click(const char* name) const { QTest::mouseClick(control(name), Qt::LeftButton); }

  // The click moves the focus, so the field left behind commits its value. The typed text replaces
  // the old one but stays uncommitted until a key or another click takes it further.
  void type_into(const char* name, const QString& text) {
    QLineEdit* field = edit(name);
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClicks(field, text);
  }

  QWidget* focused() const { return QApplication::focusWidget(); }

private slots:
  // Runs once before the tests. Without the desktop variables, xdg-mime takes its generic path and
  // no desktop-specific list comes into play; the empty system folder keeps the machine's own
  // defaults out of the answers.
  void initTestCase() {
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");
    qputenv("XDG_CONFIG_DIRS", system_config_.path().toLocal8Bit());
  }

  void init() {
    settings_ = WavorySettings{};
    // The log has to exist before the window opens, so that any box the window raises is recorded.
    log_ = std::make_unique<BoxLog>();
    open_window();
  }

  void cleanup() {
    // The window goes before the log, so a box raised while it closes would still be recorded.
    window_.reset();
    log_.reset();
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // File types and defaults registered by one test must not show up as checked boxes in the
    // next. The data folder is made again, empty, and the list of chosen defaults is deleted.
    QDir(data).removeRecursively();
    QDir().mkpath(data);
    QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list");
  }

  void opens_with_the_settings_it_was_given() {
    QCOMPARE(window_->windowTitle(), QStringLiteral("Wavory Options"));
    QVERIFY(!(window_->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(window_->windowFlags() & Qt::WindowSystemMenuHint));
    QVERIFY(box("chkExtFlags")->isChecked());
    QCOMPARE(edit("txtLOMVer")->text(), QStringLiteral("3"));
    QVERIFY(!box("chkZMSScanFull")->isChecked());
    QCOMPARE(edit("txtScanAmt")->text(), QStringLiteral("8"));
    QVERIFY(edit("txtScanAmt")->isEnabled());
    QCOMPARE(edit("txtRAWUFreq")->text(), QStringLiteral("48000"));
    QCOMPARE(edit("txtRAWCFreq")->text(), QStringLiteral("44100"));
    for (const char* name : {"chkDefWUK", "chkDefADS", "chkDefLOM", "chkDefXA2"})
      QVERIFY(!box(name)->isChecked());
    QCOMPARE(control<QLabel>("lblLOMVer")->text(), QStringLiteral("LOM Version Number: 0x"));
    QCOMPARE(control<QLabel>("lblLogo")->text(), QStringLiteral("Wavory v1.1"));
    QVERIFY(!control<QLabel>("picLogo")->pixmap().isNull());
    QCOMPARE(focused(), box("chkExtFlags"));
    // The tool tip is rich text; passing it through a document leaves the plain words and line
    // breaks to compare.
    QTextDocument tip;
    tip.setHtml(box("chkDefADS")->toolTip());
    QCOMPARE(tip.toPlainText(),
             QStringLiteral("Set as default player\nSelecting this option will allow you to "
                            "double-click any .ADS file in your desktop's file manager, to "
                            "automatically launch Wavory and play the file."));
    // The window as it opens, for the screenshot run (the pointer on OK
    // leaves no hover highlight on a field).
    QTest::mouseMove(control("cmdOK"));
    save_screenshot(window_.get(), "wavory_options");
  }

  void tab_order_follows_the_controls() {
    const QStringList order = {"txtLOMVer",   "chkZMSScanFull", "txtScanAmt", "txtRAWUFreq",
                               "txtRAWCFreq", "chkDefWUK",      "chkDefADS",  "chkDefLOM",
                               "chkDefXA2",   "cmdOK",          "cmdApply",   "cmdCancel",
                               "chkExtFlags"};
    // Focus starts on chkExtFlags, so thirteen Tabs lead through the other twelve controls and
    // back to it. The focused widget is looked up afresh for each key.
    for (const QString& name : order) {
      QTest::keyClick(focused(), Qt::Key_Tab);
      QCOMPARE(focused()->objectName(), name);
    }
    // Tab leaves each text field in turn and has its value checked; the default values must pass
    // without a message.
    QVERIFY(log_->boxes.empty());
  }

  void scan_size_is_shown_in_whole_mib() {
    // 9 MiB and 17 bytes is 9437201; dividing by 1048576 drops the 17 bytes, so the field shows 9.
    settings_.zms_scan_size = 9 * 1048576 + 17;
    open_window();
    QCOMPARE(edit("txtScanAmt")->text(), QStringLiteral("9"));
    type_into("txtScanAmt", "3");
    click("cmdApply");
    // The field counts in MiB, so 3 is stored as 3145728 bytes. Apply stores it and, unlike OK,
    // leaves the window open.
    QCOMPARE(settings_.zms_scan_size, 3u * 1048576);
    QVERIFY(window_->isVisible());
    // Zero is the lower end of the allowed range, not an error.
    type_into("txtScanAmt", "0");
    click("cmdApply");
    QCOMPARE(settings_.zms_scan_size, 0u);
  }

  void refused_values_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    const QString rates = "Value must be between 11025 and 48000.";
    // The field is read as hexadecimal, so 100 means 256, one above the largest version, 255.
    QTest::newRow("LOM version above 0xFF") << "txtLOMVer"
                                            << "100"
                                            << "Value must be between 0x0 and 0xFF.";
    QTest::newRow("LOM version not hex") << "txtLOMVer"
                                         << "1G"
                                         << "This field accepts a hexadecimal value only.";
    // 1000 is the first value past the upper end.
    QTest::newRow("scan size above 999") << "txtScanAmt"
                                         << "1000"
                                         << "Value must be between 0 and 999.";
    QTest::newRow("scan size not a number") << "txtScanAmt"
                                            << "8M"
                                            << "This field accepts a numerical value only.";
    QTest::newRow("PCM rate below") << "txtRAWUFreq"
                                    << "8000" << rates;
    // One above the upper end; the row before it tests a value below the lower end of 11025.
    QTest::newRow("ADPCM rate above") << "txtRAWCFreq"
                                      << "48001" << rates;
  }

  void refused_values() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QLineEdit* target = edit(qPrintable(field));
    type_into(qPrintable(field), typed);
    // Leaving the field triggers the check. It must raise exactly one box and bring the focus back
    // to the field, so the user can correct the value.
    QTest::keyClick(target, Qt::Key_Tab);
    QCOMPARE(log_->boxes.size(), std::size_t{1});
    QCOMPARE(log_->boxes[0].title, QStringLiteral("Error"));
    QCOMPARE(log_->boxes[0].text, message);
    QCOMPARE(focused(), target);
    // OK, whether clicked or reached with Enter, and Apply refuse it too;
    // nothing is applied and the window stays.
    click("cmdOK");
    QTest::keyClick(target, Qt::Key_Return);
    click("cmdApply");
    // Four messages: one from Tab, then one each from OK, Return and Apply. Taking them empties
    // the log, so the check after Cancel sees new boxes only.
    QCOMPARE(log_->take_texts(), QStringList(4, message));
    QVERIFY(window_->isVisible());
    // Compared with fresh defaults, to show that a refused field keeps the other fields from being
    // applied as well.
    QVERIFY(same_settings(settings_, WavorySettings{}));
    // Cancel never checks.
    click("cmdCancel");
    QVERIFY(log_->boxes.empty());
    QVERIFY(!window_->isVisible());
    QCOMPARE(window_->result(), int(QDialog::Rejected));
  }

  void full_scan_box_disables_the_limit() {
    click("chkZMSScanFull");
    QVERIFY(!edit("txtScanAmt")->isEnabled());
    // The focus is on the check box after the click; Tab passes over the disabled limit field and
    // lands on the PCM rate.
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused()->objectName(), QStringLiteral("txtRAWUFreq"));
    click("chkZMSScanFull");
    QVERIFY(edit("txtScanAmt")->isEnabled());

    // The same rule has to hold when the box is already checked at opening, not just after a
    // click, so the window is built again from changed settings.
    settings_.zms_full_scan = 1;
    open_window();
    QVERIFY(box("chkZMSScanFull")->isChecked());
    QVERIFY(!edit("txtScanAmt")->isEnabled());
  }

  void enter_commits_the_field_and_applies() {
    // Hexadecimal input: 20 is stored as 0x20, which is 32. No Tab comes first, so Return alone
    // has to commit the field and then act as OK.
    type_into("txtLOMVer", "20");
    QTest::keyClick(edit("txtLOMVer"), Qt::Key_Return);
    QVERIFY(log_->boxes.empty());
    QCOMPARE(settings_.lom_version, 0x20u);
    QVERIFY(!window_->isVisible());
    QCOMPARE(window_->result(), int(QDialog::Accepted));
  }

  void ok_applies_every_value() {
    click("chkExtFlags");
    // The space is dropped and the lower case digit is accepted, so this reads as 0xA0, which is
    // 160.
    type_into("txtLOMVer", "a 0");
    click("chkZMSScanFull");
    type_into("txtRAWUFreq", "22050"); // its click commits the full-scan box
    type_into("txtRAWCFreq", "11025");
    click("cmdOK");
    QVERIFY(log_->boxes.empty());
    // The scan size keeps its 8 MiB although the full scan is on and its field is disabled; the
    // two settings are stored independently.
    const WavorySettings expected{.lom_version = 0xA0,
                                  .zms_scan_size = 8 * 1048576,
                                  .raw_pcm_frequency = 22050,
                                  .raw_adpcm_frequency = 11025,
                                  .extended_flags = 0,
                                  .zms_full_scan = 1};
    QVERIFY(same_settings(settings_, expected));
    QCOMPARE(window_->result(), int(QDialog::Accepted));
  }

  // Tab commits the fields inside the window, but neither settings nor associations change until
  // OK or Apply, so Cancel has nothing to undo.
  void cancel_after_changes_leaves_the_settings() {
    click("chkExtFlags");
    type_into("txtLOMVer", "20");
    QTest::keyClick(edit("txtLOMVer"), Qt::Key_Tab);
    type_into("txtRAWUFreq", "22050");
    QTest::keyClick(edit("txtRAWUFreq"), Qt::Key_Tab);
    click("chkDefLOM");
    click("cmdCancel");
    QVERIFY(same_settings(settings_, WavorySettings{}));
    QVERIFY(!is_associated(".lom", "Wavory.LOM"));
  }

  void lom_file_type_through_the_window() {
    const QString lom = files_.filePath("x.lom");
    QFile file(lom);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The four letters and 60 zero bytes make 64 bytes, enough for a LOM header with no sound data
    // behind it.
    file.write(QByteArray("LOMp").append(60, '\0'));
    file.close();

    click("chkDefLOM");
    click("cmdApply");
    // Two steps must both work: the file is recognised as the LOM type, and that type has Wavory
    // as its default program.
    QCOMPARE(output_of({"xdg-mime", "query", "filetype", lom.toStdString()}),
             QStringLiteral("audio/x-qel-lom"));
    QCOMPARE(default_for("audio/x-qel-lom"), QStringLiteral("wavory.desktop"));
    // The trailing equals sign matches an entry that assigns a default to the type. The unchecked
    // ADS box must not have added one.
    QVERIFY(!chosen_defaults().contains("audio/x-qel-ads="));
    click("cmdOK");

    open_window(); // reopened: the state found on the desktop
    QVERIFY(box("chkDefLOM")->isChecked());
    QVERIFY(!box("chkDefWUK")->isChecked());
    click("chkDefLOM");
    click("cmdApply");
    // Unchecking has to take back both parts: the chosen default and the file type itself.
    QVERIFY(!chosen_defaults().contains("audio/x-qel-lom="));
    QVERIFY(output_of({"xdg-mime", "query", "filetype", lom.toStdString()}) != "audio/x-qel-lom");
    click("cmdOK");
    open_window();
    QVERIFY(!box("chkDefLOM")->isChecked());
  }

  void shows_the_associations_it_finds() {
    associate_extension(".wuk", "Wavory.WUK", "Okaro Qel Sound");
    associate_extension(".xa2", "Wavory.XA2", "Okaro Qel Sound");
    // The window opened by init() was built before these two associations existed, so a new one is
    // needed to show them.
    open_window();
    QVERIFY(box("chkDefWUK")->isChecked());
    QVERIFY(!box("chkDefADS")->isChecked());
    QVERIFY(!box("chkDefLOM")->isChecked());
    QVERIFY(box("chkDefXA2")->isChecked());
    click("chkDefXA2");
    click("cmdOK");
    // Unchecking one type must leave the other associations alone.
    QVERIFY(is_associated(".wuk", "Wavory.WUK"));
    QVERIFY(!is_associated(".xa2", "Wavory.XA2"));
  }

  void run_returns_when_the_window_closes() {
    // The fixture's window goes first, leaving the dialog under test as the only options window.
    window_.reset();
    QWidget owner;
    owner.show();
    bool seen = false;
    // The call below blocks in its own event loop, so the timer is set beforehand and fires inside
    // that loop. Its click on Cancel is what lets the call return.
    QTimer::singleShot(0, [&] {
      auto* options = qobject_cast<OptionsWindow*>(QApplication::activeModalWidget());
      seen = options != nullptr && options->parentWidget() == &owner;
      if (options != nullptr)
        QTest::mouseClick(options->findChild<QWidget*>("cmdCancel"), Qt::LeftButton);
    });
    run_options_window(&owner, settings_);
    // Checked out here because a failing QVERIFY inside the timer's function would return from
    // that function alone.
    QVERIFY(seen);
  }
};

KELMUX_QTEST_MAIN(OptionsWindowTest)
#include "options_window_qtest.moc"
