// The Raw PCM Sample Format dialog driven like a user: its defaults and
// order, the choices it hands back on OK only, and its sampling-rate field.
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include "gui/dialogs/number_field.h"
#include "gui/dialogs/raw_pcm_format_dlg.h"
#include "tests/gui/dialog_test_support.h"
#include "tests/support/qt_test_main.h"

namespace {

// The HEK Encode page's defaults: 16 bit, stereo, little endian, signed, 44100 Hz.
constexpr PcmSampleFormat kPageDefaults{0, 0, 1, 0, 44100, 0, 0};

// Returns the object names of the checked radio buttons in the order findChildren() gives them.
// The comparisons in the tests are therefore sensitive to the order of the dialog's children, and
// a pair with none or two checked changes the length of the list.
QStringList checked_radios(const QWidget* dialog) {
  QStringList names;
  for (const QRadioButton* radio : dialog->findChildren<QRadioButton*>())
    if (radio->isChecked())
      names << radio->objectName();
  return names;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table for
// the slot of the same name without that ending. Each test builds its own dialog, so no choice or
// typed text carries over from one to the next.
class RawPcmFormatDlgTest : public QObject {
  Q_OBJECT

private slots:
  void opensWithThePageSettingsInOrder() {
    CRawPcmFormatDlg dialog(kPageDefaults);
    QVERIFY(show_active(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Raw PCM Sample Format"));
    QCOMPARE(checked_radios(&dialog),
             QStringList({ctl::k16Bit, ctl::kStereo, ctl::kLittleEndian, ctl::kSigned}));
    // The ampersands are part of the text: Qt underlines the letter after one and makes it the Alt
    // shortcut of the button.
    QCOMPARE(text_of(&dialog, ctl::k8Bit), QStringLiteral("&8 bit"));
    QCOMPARE(text_of(&dialog, ctl::kUnsigned), QStringLiteral("&Unsigned"));
    QCOMPARE(text_of(&dialog, ctl::kSampleRate), QStringLiteral("44100"));
    // One stop per radio pair, as the arrow keys choose within a pair.
    QCOMPARE(tab_order(&dialog, control(&dialog, ctl::k8Bit)),
             QStringList({ctl::k8Bit, ctl::kMono, ctl::kLittleEndian, ctl::kSigned,
                          ctl::kSampleRate, ctl::kOk, ctl::kCancel}));
    save_screenshot(&dialog, "kelmuxw_raw_pcm_format");
  }

  // Every flag is the opposite of kPageDefaults. The dialog is not shown here, so the constructor
  // alone must have set the buttons and the rate.
  void opensWithTheOtherChoices() {
    CRawPcmFormatDlg dialog(PcmSampleFormat{1, 1, 0, 1, 8000, 0, 0});
    QCOMPARE(checked_radios(&dialog),
             QStringList({ctl::k8Bit, ctl::kMono, ctl::kBigEndian, ctl::kUnsigned}));
    QCOMPARE(text_of(&dialog, ctl::kSampleRate), QStringLiteral("8000"));
  }

  // All four flags are flipped from the defaults, 0, 0, 1, 0 becoming 1, 1, 0, 1, so a pair that
  // OK failed to read would keep its old value and be noticed.
  void okHandsBackTheChoices() {
    CRawPcmFormatDlg dialog(kPageDefaults);
    QVERIFY(show_active(&dialog));
    for (const char* radio : {ctl::k8Bit, ctl::kMono, ctl::kBigEndian, ctl::kUnsigned})
      click(&dialog, radio);
    type_into(control(&dialog, ctl::kSampleRate), "22050");
    MessageRecorder boxes;
    click(&dialog, ctl::kOk);
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const PcmSampleFormat& f = dialog.format();
    QCOMPARE(f.eight_bit, 1);
    QCOMPARE(f.big_endian, 1);
    QCOMPARE(f.stereo, 0);
    QCOMPARE(f.unsigned_samples, 1);
    QCOMPARE(f.sample_rate, 22050u);
  }

  // The key goes to the rate field and not to a button. The field must let Return through to OK,
  // and the number just typed must already count when OK reads it.
  void enterInTheRateFieldPressesOk() {
    CRawPcmFormatDlg dialog(kPageDefaults);
    QVERIFY(show_active(&dialog));
    auto* field = control(&dialog, ctl::kSampleRate);
    type_into(field, "32000");
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.format().sample_rate, 32000u);
  }

  // A radio button and the rate are both changed first, so format() can only pass by still holding
  // what the constructor was given.
  void cancelKeepsTheOldSettings() {
    CRawPcmFormatDlg dialog(kPageDefaults);
    QVERIFY(show_active(&dialog));
    click(&dialog, ctl::k8Bit);
    type_into(control(&dialog, ctl::kSampleRate), "8000");
    click(&dialog, ctl::kCancel);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.format().eight_bit, 0);
    QCOMPARE(dialog.format().sample_rate, 44100u);
  }

  // The typed and the shown text are separate columns because the field drops letters while typing
  // (4a8b000 becomes 48000) but keeps digits that are out of range (100000 stays). The range is
  // therefore judged on OK, not while typing.
  void rateOnOk_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");   // what the field holds after typing
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<unsigned>("rate");
    struct Case {
      const char* name;
      const char* typed;
      const char* shown;
      const char* message; // null: accepted
      unsigned rate;
    };
    // There are two different refusals. This one is for text that is no number within the field's
    // own range, which includes 0; a 0 passes that check and is then refused with the message that
    // starts at 1.
    const char* const bad = "Enter a whole number from 0 to 96000.";
    const Case cases[] = {
        {"highest", "96000", "96000", nullptr, 96000},
        {"lowest", "1", "1", nullptr, 1},
        // Every encode of raw sound without a rate fails: 0 is refused here.
        {"zero", "0", "0", "Enter a sampling rate from 1 to 96000 Hz.", 0},
        {"leading zeros", "0048000", "0048000", nullptr, 48000},
        {"letters cannot be typed", "4a8b000", "48000", nullptr, 48000},
        {"above the range", "100000", "100000", bad, 0},
        {"far above the range", "99999999999999", "99999999999999", bad, 0},
        {"empty", "", "", bad, 0},
    };
    // A null message turns into a null QString, for which isEmpty() is true, and that is how
    // rateOnOk() recognises an accepted row.
    for (const Case& c : cases)
      QTest::newRow(c.name) << QString(c.typed) << QString(c.shown) << QString(c.message) << c.rate;
  }
  void rateOnOk() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    QFETCH(unsigned, rate);
    CRawPcmFormatDlg dialog(kPageDefaults);
    QVERIFY(show_active(&dialog));
    auto* field = control(&dialog, ctl::kSampleRate);
    type_into(field, typed);
    QCOMPARE(text_of(&dialog, ctl::kSampleRate), shown);
    // Takes the focus off the rate field before OK, so that finding it there after a refusal shows
    // that the dialog put it back.
    control(&dialog, ctl::k16Bit)->setFocus();
    MessageRecorder boxes;
    click(&dialog, ctl::kOk);
    if (message.isEmpty()) {
      QCOMPARE(boxes.texts(), QStringList());
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
      QCOMPARE(dialog.format().sample_rate, rate);
      return;
    }
    expect_refusal(&dialog, boxes, message, ctl::kSampleRate);
    // The refused text must stay in the field and be selected as a whole, so that the next key
    // typed replaces it. The line edit is looked up as a child because the control itself is a
    // spin box.
    QCOMPARE(control(&dialog, ctl::kSampleRate)->findChild<QLineEdit*>()->selectedText(), shown);
    QCOMPARE(dialog.format().sample_rate, 44100u);
  }

  // A step is 1000 and stops at the ends of 0 to 96000: 95500 would give 96500 and becomes 96000,
  // 500 would go below zero and becomes 0. An empty field counts as 0, so one step up gives 1000.
  // The arrows can reach 0 although OK refuses it.
  void arrowsStepByAThousandWithinTheRange_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("after");
    QTest::newRow("up") << "44100" << int(Qt::Key_Up) << "45100";
    QTest::newRow("down") << "44100" << int(Qt::Key_Down) << "43100";
    QTest::newRow("up to the top") << "95500" << int(Qt::Key_Up) << "96000";
    QTest::newRow("stays at the top") << "96000" << int(Qt::Key_Up) << "96000";
    QTest::newRow("down to zero") << "500" << int(Qt::Key_Down) << "0";
    QTest::newRow("from an empty field") << "" << int(Qt::Key_Up) << "1000";
  }
  void arrowsStepByAThousandWithinTheRange() {
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(QString, after);
    CRawPcmFormatDlg dialog(kPageDefaults);
    QVERIFY(show_active(&dialog));
    auto* field = control(&dialog, ctl::kSampleRate);
    type_into(field, start);
    QTest::keyClick(field, Qt::Key(key));
    QCOMPARE(text_of(&dialog, ctl::kSampleRate), after);
  }

  // The arrow is no widget of its own but a part the style draws inside the spin box, so the place
  // to click has to be asked of the style.
  void clickingTheUpArrowSteps() {
    CRawPcmFormatDlg dialog(kPageDefaults);
    QVERIFY(show_active(&dialog));
    auto* field = control<QAbstractSpinBox>(&dialog, ctl::kSampleRate);
    QStyleOptionSpinBox option;
    // initFrom() fills in just the general widget state, such as the rectangle. The spin box parts
    // and the enabled steps must be added by hand before the style is asked for the arrow's place.
    option.initFrom(field);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QRect up =
        field->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, field);
    QTest::mouseClick(field, Qt::LeftButton, {}, up.center());
    QCOMPARE(text_of(&dialog, ctl::kSampleRate), QStringLiteral("45100"));
  }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this .cpp and not in a
// header.
KELMUX_QTEST_MAIN(RawPcmFormatDlgTest)
#include "raw_pcm_format_dlg_qtest.moc"
