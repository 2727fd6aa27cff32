// The window framework driven through its real widgets: typing, Tab,
// Shift+Tab and clicks commit fields with their messages, locked controls
// refuse changes, committed fields reach the window through group boxes.
#include "player/formats/player_hooks.h"
#include "player/ui/control_list.h"
#include "tests/support/qt_test_main.h"
#include "tests/wavory/ui_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cerrno>
#include <memory>
#include <string>

namespace {

// A top-level window that keeps every committed field it is told of.
class RecordingWindow : public QWidget {
public:
  // In order of arrival. The pointers belong to the window's children, so they are good only while
  // the window lives.
  std::vector<QWidget*> committed;

protected:
  // The event's type number is registered at run time, so it is compared first and the cast made
  // only on a match. Returning true ends the event here; other events keep the normal widget
  // behaviour.
  bool event(QEvent* event) override {
    if (event->type() == FieldCommittedEvent::registered_type()) {
      committed.push_back(static_cast<FieldCommittedEvent*>(event)->control());
      return true;
    }
    return QWidget::event(event);
  }
};

// The variables that the controls are bound to. The tests read them to see what a commit really
// stored, apart from what the field shows. Their widths differ on purpose of the checks: 16, 32
// and 64 bits are each bound at least once.
struct Fields {
  std::uint32_t frequency = 44100;
  std::uint16_t samples = 16;
  std::uint16_t channels = 2;
  std::uint32_t interleave = 0x100;
  // Only bit 32 is set, so the low half that the field shows is 0, and damage to the upper half
  // would be seen at once.
  std::uint64_t header_skip = 0x100000000;
  std::uint32_t lom_version = 3;
  std::uint32_t count = 5;
  std::uint32_t flag = 1;
  std::string path = "/music/a.wuk";
  bool mono_only = false; // what the channels validator checks
};

// Controls created without this style are passed over by Tab, as txtChannels is.
constexpr unsigned kTab = STYLE_TAB_STOP;

} // namespace

// Each test works on a new window with fifteen controls, filled from the fields and driven by real
// key and mouse events. A commit can be followed in three places: the bound variable in fields_,
// the boxes in log_, and the controls that window_ was told of.
class ControlsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<RecordingWindow> window_;
  std::unique_ptr<ControlList> list_;
  Fields fields_;
  std::unique_ptr<BoxLog> log_;

  template <typename T = QWidget> T* control(const char* name) const {
    return find_control<T>(*window_, name);
  }
  QLineEdit* edit(const char* name) const { return control<QLineEdit>(name); }

  // The control's container lays it out, so it has a size to click on.
  QWidget* add(const ControlSpec& desc) {
    // Creation can fail and give null, in which case nothing is added. The parent must already
    // have a layout, because the new widget is put into it here.
    QWidget* widget = create_control(*list_, desc);
    if (widget != nullptr)
      desc.parent->layout()->addWidget(widget);
    return widget;
  }

  QWidget* add_group(const char* name, QWidget* parent) {
    QWidget* group = add({.name = name,
                          .kind = ControlKind::GroupBox,
                          .text = QString::fromLatin1(name),
                          .parent = parent});
    // Set at once, since add() puts later children into their parent's layout. The group takes
    // ownership of it.
    new QVBoxLayout(group);
    return group;
  }

  // Types into the field as a user would: focus, clear, keys, then Tab.
  void type_and_tab(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->clear();
    // Each character is sent as the text of a key event with no key code, so that characters
    // beyond ASCII, such as the U+0663 of one row, arrive as they are.
    for (QChar c : text)
      QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    // Tab is what makes the field commit; until then the bound variable keeps its old value.
    QTest::keyClick(field, Qt::Key_Tab);
  }

  QWidget* focused() const { return QApplication::focusWidget(); }

private slots:
  // Runs before each test. The controls keep the addresses of members of fields_, so that struct
  // is reset in place before they are created.
  void init() {
    fields_ = Fields{};
    log_ = std::make_unique<BoxLog>();
    window_ = std::make_unique<RecordingWindow>();
    list_ = std::make_unique<ControlList>();
    new QVBoxLayout(window_.get());
    // This window becomes the owner of boxes raised without a field, as the validator's message
    // shows.
    set_main_window(window_.get());

    QWidget* group = add_group("frmGroup", window_.get());
    // No kind is given, and the control comes out as a label. CF_INIT fills it from the path on
    // creation.
    add({.name = "txtPath", .parent = group, .flags = CF_INIT, .bound = &fields_.path});
    // The one edit field with all the trimmings: caption for its refusals, range, and a tooltip
    // with a title.
    add({.name = "txtFreq",
         .error_caption = "Input Frequency",
         .kind = ControlKind::Edit,
         .style = kTab | STYLE_RIGHT,
         .parent = group,
         .flags = CF_DECIMAL | CF_RANGE,
         .min = 11025,
         .max = 48000,
         .bound = &fields_.frequency,
         .tooltip_title = "Frequency",
         .tooltip_text =
             "The sample rate for the input file.\n\nValid range is from 11025Hz to 48000Hz."});
    QWidget* inner = add_group("frmInner", group);
    // Equal limits allow a single value, which changes the message to "Value can only be 16."
    add({.name = "txtSamples",
         .error_caption = "Input Samples",
         .kind = ControlKind::Edit,
         .style = kTab,
         .parent = inner,
         .flags = CF_DECIMAL | CF_RANGE,
         .min = 16,
         .max = 16,
         .bound = &fields_.samples});
    // Has no tab stop style, so only a click or setFocus() reaches it.
    add({.name = "txtChannels",
         .error_caption = "Input Channels",
         .kind = ControlKind::Edit,
         .parent = inner,
         .flags = CF_DECIMAL | CF_RANGE,
         .min = 1,
         .max = 2,
         .bound = &fields_.channels,
         .validator = [this](const ControlRecord& record) {
           // Runs after the typed number is stored, so the bound value is already the new one. The
           // flag is read at each call, which lets a test switch the rule on after the control
           // exists.
           if (fields_.mono_only && record.bound.number() != 1) {
             show_error_box("The LOM format is limited to Mono only.");
             return false;
           }
           return true;
         }});
    add({.name = "txtInterleave",
         .error_caption = "Input Interleave",
         .kind = ControlKind::Edit,
         .style = kTab,
         .parent = inner,
         .flags = CF_HEX,
         .bound = &fields_.interleave,
         .tooltip_text = "Plain tip"});
    // Bound to the lower half of a 64-bit variable; the upper half has to survive each commit.
    add({.name = "txtSkip",
         .error_caption = "Input Offset",
         .kind = ControlKind::Edit,
         .style = kTab,
         .parent = inner,
         .flags = CF_HEX,
         .bound = BoundValue::low_32_bits(&fields_.header_skip)});
    // Has no error caption, so its refusals are titled "Error", and being hexadecimal it names its
    // limits as 0x0 and 0xFF.
    add({.name = "txtLom",
         .kind = ControlKind::Edit,
         .style = kTab,
         .parent = window_.get(),
         .flags = CF_HEX | CF_RANGE,
         .min = 0,
         .max = 0xFF,
         .bound = &fields_.lom_version});
    // Without CF_RANGE any number that can be parsed is accepted, including the 0 that an empty
    // field stands for.
    add({.name = "txtCount",
         .kind = ControlKind::Edit,
         .style = kTab,
         .parent = window_.get(),
         .flags = CF_DECIMAL,
         .bound = &fields_.count});
    add({.name = "chkFlag",
         .kind = ControlKind::CheckBox,
         .text = QStringLiteral("Flag"),
         .style = kTab,
         .parent = window_.get(),
         .flags = CF_INIT,
         .bound = &fields_.flag});
    // The list is not bound to a variable. Adding items to an empty list selects the first, so the
    // tests start from index 0.
    auto* list = static_cast<QComboBox*>(add({.name = "cboList",
                                              .kind = ControlKind::DropDownList,
                                              .style = kTab,
                                              .parent = window_.get()}));
    list->addItems({QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two")});
    // Disabled from the start, to show that Tab skips it and that restoring the enabled states
    // does not switch it on.
    add({.name = "cmdDisabled",
         .kind = ControlKind::PushButton,
         .text = QStringLiteral("Off"),
         .style = kTab,
         .parent = window_.get()})
        ->setEnabled(false);
    add({.name = "cmdGo",
         .kind = ControlKind::PushButton,
         .text = QStringLiteral("Go"),
         .style = kTab,
         .parent = window_.get()});
    // CF_NO_VALIDATE lets this button act while the focused field holds something invalid.
    add({.name = "cmdExit",
         .kind = ControlKind::PushButton,
         .text = QStringLiteral("Exit"),
         .style = kTab,
         .parent = window_.get(),
         .flags = CF_NO_VALIDATE});
    // The edit fields are created without CF_INIT, so their text is written from the bound
    // variables here.
    for (const auto& record : list_->records())
      if (record->kind == ControlKind::Edit)
        refresh_control(*record);

    window_->show();
    window_->activateWindow();
    // Focus is given only in an active window; without this wait the focus checks could run too
    // early.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }

  void cleanup() {
    // The list goes before the window, because its records point to widgets that the window
    // deletes with itself. The main window is cleared last, so that no pointer to the deleted one
    // is left.
    list_.reset();
    window_.reset();
    log_.reset();
    set_main_window(nullptr);
  }

  void records_hold_what_creation_gave() {
    QCOMPARE(control<QLabel>("txtPath")->text(), QStringLiteral("/music/a.wuk"));
    QVERIFY(control<QCheckBox>("chkFlag")->isChecked());
    QCOMPARE(edit("txtFreq")->text(), QStringLiteral("44100"));
    // The stored 0x100 is shown without a prefix.
    QCOMPARE(edit("txtInterleave")->text(), QStringLiteral("100"));
    QCOMPARE(edit("txtSkip")->text(), QStringLiteral("0"));
    // The flag was not passed in: creation adds it for a variable of 16 bits, and leaves it off
    // for the 32-bit frequency.
    QVERIFY(list_->find("txtSamples")->flags & CF_WORD);
    QVERIFY(!(list_->find("txtFreq")->flags & CF_WORD));
    QCOMPARE(list_->find(edit("txtFreq"))->name, std::string("txtFreq"));
    // Two groups, a label, seven edit fields, a check box, a list and three buttons. Group boxes
    // and the label are recorded too.
    QCOMPARE(list_->records().size(), std::size_t{15});
  }

  void tab_walks_the_list_in_creation_order() {
    // Not tab stops: txtChannels (no style), cmdDisabled (disabled).
    const QStringList forwards = {"txtSamples", "txtInterleave", "txtSkip", "txtLom",  "txtCount",
                                  "chkFlag",    "cboList",       "cmdGo",   "cmdExit", "txtFreq"};
    // Starting at txtFreq, the walk ends there again, which shows that Tab wraps from the last
    // control to the first.
    edit("txtFreq")->setFocus();
    for (const QString& name : forwards) {
      QTest::keyClick(focused(), Qt::Key_Tab);
      QCOMPARE(focused()->objectName(), name);
    }
    QStringList backwards = forwards;
    std::reverse(backwards.begin(), backwards.end());
    // The reversed list begins with txtFreq, where the focus already is. It moves to the end, so
    // the first step back wraps to cmdExit and the last returns to the start.
    backwards.removeFirst();
    backwards << "txtFreq";
    for (const QString& name : backwards) {
      QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
      QCOMPARE(focused()->objectName(), name);
    }
    // Each step commits the field it leaves, and unchanged valid values raise no message.
    QVERIFY(log_->boxes.empty());
  }

  // A row types into one field of the fresh fixture and presses Tab. The variable and the text are
  // checked for refusals too, because a refused number may still have been stored.
  void field_commit_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("title");   // of the refusal; empty: accepted
    QTest::addColumn<QString>("message"); // of the refusal
    QTest::addColumn<qulonglong>("stored");
    QTest::addColumn<QString>("shown");
    const QString hex_only = "This field accepts a hexadecimal value only.";
    const QString digits_only = "This field accepts a numerical value only.";
    const QString rates = "Value must be between 11025 and 48000.";
    const QString only_16 = "Value can only be 16.";
    // clang-format off
    QTest::newRow("hex with a blank inside") << "txtInterleave" << "1 0" << "" << "" << 0x10ull << "10";
    QTest::newRow("hex lower case") << "txtInterleave" << "ff" << "" << "" << 0xFFull << "FF";
    // An empty field counts as 0 and is rewritten to show it.
    QTest::newRow("hex empty is 0") << "txtInterleave" << "" << "" << "" << 0ull << "0";
    QTest::newRow("hex all 32 bits") << "txtInterleave" << "ffffffff" << "" << "" << 0xFFFFFFFFull << "FFFFFFFF";
    // Text that is not a number stores nothing: the variable keeps its first 0x100 and the field
    // keeps what was typed.
    QTest::newRow("hex letter G") << "txtInterleave" << "1G" << "Input Interleave" << hex_only << 0x100ull << "1G";
    QTest::newRow("hex prefix 0x") << "txtInterleave" << "0x10" << "Input Interleave" << hex_only << 0x100ull << "0x10";
    // A number out of range is stored before it is refused, so the variable goes from 3 to 0x100.
    QTest::newRow("hex above range") << "txtLom" << "100" << "Error" << "Value must be between 0x0 and 0xFF." << 0x100ull << "100";
    QTest::newRow("hex within range") << "txtLom" << "2 0" << "" << "" << 0x20ull << "20";
    // The low half changes from 0 to ABCDEF01 and the upper half keeps its 1, which together make
    // 0x1ABCDEF01.
    QTest::newRow("hex low 32 bits of 64") << "txtSkip" << "abcdef01" << "" << "" << 0x1ABCDEF01ull << "ABCDEF01";
    QTest::newRow("decimal below range") << "txtFreq" << "8000" << "Input Frequency" << rates << 8000ull << "8000";
    QTest::newRow("decimal above range") << "txtFreq" << "48001" << "Input Frequency" << rates << 48001ull << "48001";
    QTest::newRow("decimal range edge") << "txtFreq" << "11025" << "" << "" << 11025ull << "11025";
    // Blanks are dropped wherever they stand, so the parts join to 22050.
    QTest::newRow("decimal blanks around and inside") << "txtFreq" << " 22 050 " << "" << "" << 22050ull << "22050";
    QTest::newRow("decimal with a letter") << "txtFreq" << "22k" << "Input Frequency" << digits_only << 44100ull << "22k";
    // A minus sign is no digit, so this fails as text and not as a number below the range.
    QTest::newRow("decimal minus sign") << "txtFreq" << "-1" << "Input Frequency" << digits_only << 44100ull << "-1";
    QTest::newRow("decimal empty is 0") << "txtCount" << "" << "" << "" << 0ull << "0";
    QTest::newRow("decimal hex digit") << "txtCount" << "1a" << "Error" << digits_only << 5ull << "1a";
    // U+0663 is a digit in Unicode, but the field takes 0 to 9 only.
    QTest::newRow("decimal non-ASCII digit") << "txtCount" << QString(QChar(0x0663)) << "Error" << digits_only << 5ull << QString(QChar(0x0663));
    QTest::newRow("one allowed value") << "txtSamples" << "8" << "Input Samples" << only_16 << 8ull << "8";
    QTest::newRow("the allowed value") << "txtSamples" << "16" << "" << "" << 16ull << "16";
    // Too large for the field: the low bits are stored and shown, the range
    // still judges the number as typed.
    QTest::newRow("too large for 16 bits") << "txtSamples" << "65552" << "Input Samples" << only_16 << 16ull << "16";
    // 4294978321 is 2^32 + 11025. The 11025 left in 32 bits would be in range, and the refusal
    // shows that the check is made before the cut.
    QTest::newRow("too large for 32 bits") << "txtFreq" << "4294978321" << "Input Frequency" << rates << 11025ull << "11025";
    // clang-format on
  }

  void field_commit() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(qulonglong, stored);
    QFETCH(QString, shown);
    QLineEdit* target = edit(qPrintable(field));
    type_and_tab(target, typed);

    const ControlRecord& record = *list_->find(target);
    // The record of txtSkip is bound to the low half only, so the whole variable is read to see
    // its upper half as well.
    const qulonglong value = field == "txtSkip" ? fields_.header_skip : record.bound.number();
    QCOMPARE(value, stored);
    QCOMPARE(target->text(), shown);
    // Accepted: no box, the focus has moved on, and the window was told exactly once.
    if (title.isEmpty()) {
      QVERIFY(log_->boxes.empty());
      QVERIFY(focused() != target);
      QCOMPARE(window_->committed, std::vector<QWidget*>{target});
      return;
    }
    // Refused: one box owned by the field, the focus still there with its text selected for
    // retyping, and no word to the window.
    QCOMPARE(log_->boxes.size(), std::size_t{1});
    const BoxRequest& box = log_->boxes.front();
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, message);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.owner, target);
    QCOMPARE(focused(), target);
    QCOMPARE(target->selectedText(), target->text());
    QVERIFY(window_->committed.empty());
  }

  void refused_value_stays_until_a_valid_one_commits() {
    QLineEdit* frequency = edit("txtFreq");
    type_and_tab(frequency, "8000");
    QCOMPARE(fields_.frequency, 8000u);
    // Nothing is typed this time. The field is judged again on each attempt to leave it, so a
    // stored but refused value cannot be passed by pressing Tab twice.
    QTest::keyClick(frequency, Qt::Key_Tab); // refused again, still 8000
    // One message for each of the two attempts.
    QCOMPARE(log_->take_texts(), QStringList(2, "Value must be between 11025 and 48000."));
    QCOMPARE(focused(), frequency);
    type_and_tab(frequency, "32000");
    QCOMPARE(fields_.frequency, 32000u);
    QCOMPARE(focused()->objectName(), QStringLiteral("txtSamples"));
    QVERIFY(log_->boxes.empty());
  }

  void committed_field_reaches_the_window_through_group_boxes() {
    // txtSamples sits in frmInner inside frmGroup; txtLom is the window's own.
    QLineEdit* samples = edit("txtSamples");
    // The value is not changed; leaving by Tab commits the field all the same.
    samples->setFocus();
    QTest::keyClick(samples, Qt::Key_Tab);
    QLineEdit* lom = edit("txtLom");
    // The Tab before had moved the focus to txtInterleave. Moving it on with setFocus() commits
    // nothing, which is why the expected list holds just two entries.
    lom->setFocus();
    QTest::keyClick(lom, Qt::Key_Tab);
    QCOMPARE(window_->committed, (std::vector<QWidget*>{samples, lom}));
    QCheckBox* flag = control<QCheckBox>("chkFlag");
    flag->setFocus();
    // Space clears the box, which started checked because flag was 1.
    QTest::keyClick(flag, Qt::Key_Space);
    QTest::keyClick(flag, Qt::Key_Tab);
    QCOMPARE(fields_.flag, 0u);
    QCOMPARE(window_->committed.back(), flag);
  }

  void validator_refuses_after_parsing() {
    fields_.mono_only = true;
    QLineEdit* channels = edit("txtChannels"); // not a tab stop: reached by a click
    QTest::mouseClick(channels, Qt::LeftButton);
    QCOMPARE(focused(), channels);
    window_->committed.clear(); // the click committed the field that had the focus
    // 2 lies within the range of 1 to 2, so parsing and range check pass and only the validator
    // can refuse it.
    type_and_tab(channels, "2");
    QCOMPARE(log_->boxes.size(), std::size_t{1});
    QCOMPARE(log_->boxes[0].text, QStringLiteral("The LOM format is limited to Mono only."));
    QCOMPARE(log_->boxes[0].title, QStringLiteral("Error"));
    // The validator raises its box itself, so it has the main window as owner and the plain title,
    // not the field and its caption.
    QCOMPARE(log_->boxes[0].owner, window_.get());
    QCOMPARE(focused(), channels);
    QVERIFY(window_->committed.empty());
    log_->boxes.clear();
    type_and_tab(channels, "1");
    QVERIFY(log_->boxes.empty());
    QCOMPARE(fields_.channels, std::uint16_t{1});
    QCOMPARE(window_->committed, std::vector<QWidget*>{channels});
  }

  void locked_field_refuses_edits() {
    QLineEdit* frequency = edit("txtFreq");
    // The lock has to stop typing, deleting and pasting alike, but the field can still take the
    // focus and be left by Tab.
    lock_control(*list_->find(frequency), true);
    frequency->setFocus();
    QTest::keyClicks(frequency, "123");
    QTest::keyClick(frequency, Qt::Key_Backspace);
    QTest::keyClick(frequency, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(frequency->text(), QStringLiteral("44100"));
    QTest::keyClick(frequency, Qt::Key_Tab);
    QCOMPARE(focused()->objectName(), QStringLiteral("txtSamples"));

    lock_control(*list_->find(frequency), false);
    frequency->setFocus();
    // Puts the cursor at the end with nothing selected, so Backspace removes one character and
    // 44100 becomes 4410.
    frequency->end(false);
    QTest::keyClick(frequency, Qt::Key_Backspace);
    QCOMPARE(frequency->text(), QStringLiteral("4410"));
  }

  // A click on another control commits the focused field before the click takes effect. If the
  // field is refused, the button must neither get the focus nor fire.
  void click_elsewhere_commits_the_focused_field() {
    QLineEdit* frequency = edit("txtFreq");
    auto* go = control<QPushButton>("cmdGo");
    QSignalSpy clicked(go, &QPushButton::clicked);
    frequency->setFocus();
    frequency->clear();
    QTest::keyClicks(frequency, "8000");
    QTest::mouseClick(go, Qt::LeftButton);
    QCOMPARE(log_->take_texts(), QStringList{"Value must be between 11025 and 48000."});
    QCOMPARE(focused(), frequency);
    // The click is swallowed and not delayed: the count is still 0 after the message, and the
    // second click alone brings it to 1.
    QCOMPARE(clicked.count(), 0);

    frequency->clear();
    QTest::keyClicks(frequency, "22050");
    QTest::mouseClick(go, Qt::LeftButton);
    QVERIFY(log_->boxes.empty());
    QCOMPARE(fields_.frequency, 22050u);
    QCOMPARE(focused(), go);
    QCOMPARE(clicked.count(), 1);
  }

  void no_validate_control_acts_without_a_message() {
    QLineEdit* frequency = edit("txtFreq");
    auto* exit = control<QPushButton>("cmdExit");
    QSignalSpy clicked(exit, &QPushButton::clicked);
    frequency->setFocus();
    frequency->clear();
    // Not a decimal number, so leaving for an ordinary control would raise a message.
    QTest::keyClicks(frequency, "1G");
    QTest::mouseClick(exit, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(focused(), exit);

    // The field still holds 1G. Reaching cmdExit by keyboard has to be as quiet as the click was.
    frequency->setFocus(); // Shift+Tab from the first field wraps to cmdExit
    QTest::keyClick(frequency, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focused(), exit);
    QVERIFY(log_->boxes.empty());
    // The invalid text was passed over, not stored.
    QCOMPARE(fields_.frequency, 44100u);
  }

  void locked_drop_down_list_keeps_its_selection() {
    auto* list = control<QComboBox>("cboList");
    std::vector<std::pair<QComboBox*, int>> chosen;
    connect(list_.get(), &ControlList::selectionChanged,
            [&](QComboBox* from, int index) { chosen.emplace_back(from, index); });
    // Opens the list and picks the entry below the current one as a user would. The popup has to
    // open even while the list is locked, or the wait in here fails the test.
    const auto choose_second_below = [&] {
      QTest::mouseClick(list, Qt::LeftButton);
      QTRY_VERIFY(list->view()->isVisible());
      QTest::keyClick(list->view(), Qt::Key_Down);
      QTest::keyClick(list->view(), Qt::Key_Return);
      QTRY_VERIFY(!list->view()->isVisible());
    };

    // Three ways of changing the selection are tried against the lock: the popup, the arrow key on
    // the closed list, and the wheel.
    lock_control(*list_->find(list), true);
    choose_second_below();
    QCOMPARE(list->currentIndex(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex(), 0);
    // -120 is one notch of the wheel towards the user, which would select the next entry of an
    // unlocked list.
    QWheelEvent wheel(QPointF(5, 5), list->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &wheel);
    QCOMPARE(list->currentIndex(), 0);
    QVERIFY(chosen.empty());

    lock_control(*list_->find(list), false);
    choose_second_below();
    QCOMPARE(list->currentIndex(), 1);
    // A single entry: the choice is reported once, and nothing was reported while the list was
    // locked.
    QCOMPARE(chosen, (std::vector<std::pair<QComboBox*, int>>{{list, 1}}));
    QCOMPARE(list_->find(list)->remembered_selection, 0); // to undo a choice the window refuses
  }

  void enabled_states_are_kept_and_given_back() {
    // Must come before the controls are disabled, since it records the states as they are at that
    // moment.
    list_->remember_enabled_states();
    for (const auto& record : list_->records())
      record->window->setEnabled(false);
    QVERIFY(!control("cmdGo")->isEnabled());
    list_->restore_enabled_states();
    QVERIFY(control("cmdGo")->isEnabled());
    // This field sits in two nested group boxes. Qt reports a widget as disabled while a parent
    // is, so the groups must have been restored as well.
    QVERIFY(edit("txtSamples")->isEnabled());
    // Each control gets its own earlier state back, not simply an enabled one.
    QVERIFY(!control("cmdDisabled")->isEnabled());
  }

  // Commits without a key or click, and gives the result as a return value.
  void commit_of_the_focused_field() {
    QLineEdit* lom = edit("txtLom");
    lom->setFocus();
    lom->setText(QStringLiteral("1ff"));
    // 0x1FF is above the limit of 0xFF. The refusal leaves the focus in the field, so the second
    // attempt needs no new setFocus().
    QVERIFY(!list_->commit_focused());
    QCOMPARE(log_->take_texts(), QStringList{"Value must be between 0x0 and 0xFF."});
    lom->setText(QStringLiteral("7f"));
    QVERIFY(list_->commit_focused());
    QCOMPARE(fields_.lom_version, 0x7Fu);
  }

  void tooltip_shows_its_title_above_the_text() {
    QTextDocument tip;
    // The tooltip is HTML, so it is loaded into a document to compare the text a user would see,
    // line breaks included.
    tip.setHtml(edit("txtFreq")->toolTip());
    QCOMPARE(tip.toPlainText(), QStringLiteral("Frequency\nThe sample rate for the input file.\n\n"
                                               "Valid range is from 11025Hz to 48000Hz."));
    QVERIFY(edit("txtFreq")->toolTip().contains("<b>Frequency</b>"));
    // In milliseconds, so the tip stays for 30 seconds.
    QCOMPARE(edit("txtFreq")->toolTipDuration(), 30000);
    tip.setHtml(edit("txtInterleave")->toolTip());
    // Without a title the text stands alone, with no empty line above it.
    QCOMPARE(tip.toPlainText(), QStringLiteral("Plain tip"));
    QVERIFY(edit("txtSkip")->toolTip().isEmpty());
  }

  void control_without_parent_is_not_created() {
    // The description lacks only the parent. Creation reports this in a box and returns null.
    QVERIFY(create_control(*list_, {.name = "txtOrphan", .kind = ControlKind::Edit}) == nullptr);
    QCOMPARE(log_->boxes.size(), std::size_t{1});
    QCOMPARE(log_->boxes[0].title, QStringLiteral("Error"));
    QCOMPARE(log_->boxes[0].text,
             QStringLiteral("Unable to create: txtOrphan\n\nReason:\nInvalid argument"));
    // The box has no owner, although a main window is set at this point.
    QVERIFY(log_->boxes[0].owner == nullptr);
    // A control that was not created must leave no record behind, or walks over the list would
    // meet an entry without a widget.
    QVERIFY(list_->find("txtOrphan") == nullptr);
  }
};

// As the test class is defined in this source file, the .moc generated from it has to be included
// after the class.
KELMUX_QTEST_MAIN(ControlsTest)
#include "controls_qtest.moc"
