// kelmuxw from the keyboard and through a screen reader: every control is
// named as its label reads, each mnemonic letter is used once per window and
// acts, the Info page's tab order, the Delete and Enter keys, several
// selected entries, tooltips, where the focus starts, and what is refused
// before it can hang the window (a FIFO) or block the user (an unused field).
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <sys/stat.h>

#include "gui/dialogs/program_stream_dlg.h"
#include "gui/dialogs/raw_pcm_format_dlg.h"
#include "gui/dialogs/stream_dlg.h"
#include "gui/main_app.h"
#include "gui/main_sheet.h"
#include "gui/pages/info/info_page.h"
#include "gui/pages/list/list_page.h"
#include "gui/pages/mux/mux_page.h"
#include "gui/progress/processing_dlg.h"
#include "gui/progress/result_dlg.h"
#include "tests/gui/page_test_support.h"
#include "tests/support/qt_test_main.h"

namespace {

// Runs the real application object and works it with mouse clicks, key presses and drops, then
// reads back focus, names, list entries and message boxes. The Page values are used both as tab
// positions and as indexes into the main sheet, so their order has to match the order of the tabs.
// The free helpers collect a window's controls and mnemonics and check them; the slots apply them
// to each page and to dialogs built on the spot. All slots share app_, which init() builds afresh
// and cleanup() destroys, so no page state passes from one slot to the next.
enum Page { kConvert = 0, kEncode, kMux, kDemux, kInfo };

// What a screen reader says for the widget.
QString accessible_name(QWidget* widget) {
  // A widget without an accessible interface gives an empty name, which the callers treat like an
  // unnamed control.
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  return face != nullptr ? face->text(QAccessible::Name) : QString();
}

// A label's text as read: no mnemonic marks, no closing colon.
QString read_label(QString text) {
  // Drops each & that has a character after it: "&File List:" becomes "File List" once the colon
  // is cut too.
  text.remove(QRegularExpression("&(?=.)"));
  text = text.trimmed();
  if (text.endsWith(':'))
    text.chop(1);
  // Trimmed again because a space may have stood before the colon.
  return text.trimmed();
}

// The controls a user reaches with Tab or a mnemonic: parts of composite
// controls (the edit of a number field, the views of lists) are left out.
QList<QWidget*> controls_of(QWidget* window) {
  QList<QWidget*> found;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    // TabFocus is one bit of the policy, so strong and wheel focus count as well. The tab bar and
    // scroll bars take part in no label check and are skipped.
    if (!(widget->focusPolicy() & Qt::TabFocus) || qobject_cast<QTabBar*>(widget) ||
        qobject_cast<QScrollBar*>(widget))
      continue;
    // The edit of a spin box or combo box has that control as its parent, and the inner widgets of
    // a list or text view have the scroll area as parent or grandparent. qobject_cast gives null
    // for a null parent; only the grandparent step needs its own check.
    QWidget* parent = widget->parentWidget();
    if (qobject_cast<QAbstractSpinBox*>(parent) || qobject_cast<QComboBox*>(parent) ||
        qobject_cast<QAbstractScrollArea*>(parent) ||
        (parent != nullptr && qobject_cast<QAbstractScrollArea*>(parent->parentWidget())))
      continue;
    found << widget;
  }
  return found;
}

// The mnemonic letters of every text of the window, lower case, in order.
QStringList mnemonics_of(QWidget* window) {
  QStringList letters;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    // Read as a property so that one loop serves labels and buttons alike; a widget without a text
    // property gives an empty string and no match.
    const QString text = widget->property("text").toString();
    const QRegularExpressionMatch m = QRegularExpression("&([^&])").match(text);
    // Line edits have a text property too, but an & in it is content and not a mnemonic, hence the
    // limit to labels and buttons. Letters are lowered because Alt+R and Alt+r are the same key,
    // so "&Rate" and "&remove" must count as a clash.
    if (m.hasMatch() && (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget)))
      letters << m.captured(1).toLower();
  }
  return letters;
}

// A failed QVERIFY or QCOMPARE in here returns from this helper only. A caller that loops over
// windows has to ask QTest::currentTestFailed() to stop at the first bad one.
void expect_named_controls(QWidget* window) {
  for (QWidget* widget : controls_of(window)) {
    const QString name = accessible_name(widget);
    QVERIFY2(!name.isEmpty(), qPrintable(window->objectName() + ": " + widget->objectName() + " (" +
                                         widget->metaObject()->className() + ")"));
  }
  // A drop-down list's name is its value on this platform; its label is
  // told through the label relation, as for every labelled control.
  for (QLabel* label : window->findChildren<QLabel*>()) {
    // Labels without a buddy are plain text that names no control.
    QWidget* buddy = label->buddy();
    if (buddy == nullptr)
      continue;
    if (!qobject_cast<QComboBox*>(buddy)) {
      QCOMPARE(accessible_name(buddy), read_label(label->text()));
      continue;
    }
    // The combo box may have several label relations; it is enough that one of them leads back to
    // this very QLabel object.
    bool labelled = false;
    for (const auto& [face, relation] :
         QAccessible::queryAccessibleInterface(buddy)->relations(QAccessible::Label))
      labelled |= face->object() == label;
    QVERIFY2(labelled, qPrintable(buddy->objectName()));
  }
}

void expect_unique_mnemonics(QWidget* window) {
  QStringList letters = mnemonics_of(window);
  // Without this a window that had lost all its mnemonics would pass as having no duplicates.
  QVERIFY(!letters.isEmpty());
  const QStringList all = letters;
  letters.removeDuplicates();
  // Letters r, o, r shrink from 3 to 2 when duplicates go, and the sizes differ.
  QCOMPARE(all.size(), letters.size());
}

// Ends the run with qFatal when the FIFO cannot be made: QVERIFY returns without a value and so
// cannot be used in a function that returns a path.
std::string make_fifo(const ScratchDir& dir) {
  const std::string path = dir.file("pipe");
  if (::mkfifo(path.c_str(), 0600) != 0)
    qFatal("no FIFO");
  return path;
}

} // namespace

// The helpers above the slots are private and not slots themselves, so Qt Test does not run them
// as tests.
class DesktopHabitsTest : public QObject {
  Q_OBJECT

  CMainSheet* sheet() { return app_->sheet(); }
  // Brings the page to the front by a click on its tab before returning it, so fetching a page
  // also changes the active one. The cast is unchecked: T has to be the class, or a base class, of
  // the page at that index.
  template <class T = QWidget> T* page(Page index) {
    click_tab(index);
    return static_cast<T*>(sheet()->page(index));
  }
  // Clicks the tab as a user would instead of setting the index, so the current page can refuse to
  // be left; whether the switch took place is for the caller to check.
  void click_tab(int index) {
    QTabBar* bar = control<QTabWidget>(sheet(), "pages")->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  }

  // Owns the application object and through it the window that sheet() returns; pointers to pages
  // are dead once it is reset.
  std::unique_ptr<CMainApp> app_;

private slots:
  // Runs before every test and every data row. The store is cleared before the application is
  // built, so that it cannot start from settings an earlier slot saved. The wait matters because
  // key presses and mnemonics need an active window.
  void init() {
    clear_store();
    app_ = std::make_unique<CMainApp>();
    app_->start({});
    QVERIFY(QTest::qWaitForWindowActive(sheet()));
  }
  void cleanup() { app_.reset(); }

  void everyControlOfEveryPageIsNamedAsItsLabel() {
    for (int index = 0; index < sheet()->page_count(); ++index) {
      QWidget* shown = page(static_cast<Page>(index));
      expect_named_controls(shown);
      if (QTest::currentTestFailed())
        return;
    }
    // The loop compares names with labels but does not say what either should read; these two fix
    // the wording itself.
    QCOMPARE(accessible_name(control(page(kConvert), ctl::kFileList)), QString("File List"));
    QCOMPARE(accessible_name(control(page(kDemux), ctl::kStreamNumber)), QString("Stream No"));
  }

  void everyControlOfEveryDialogIsNamedAsItsLabel() {
    CRawPcmFormatDlg raw({0, 0, 1, 0, 44100, 0, 0});
    CProgramStreamDlg program({}, CProgramStreamDlg::Mode::edit);
    CStreamDlg stream({});
    CResultDlg result("log\n", "/tmp");
    CProcessingDlg progress(1);
    // The dialogs are checked without being shown: names and label relations exist once the
    // widgets are built.
    for (QWidget* dialog :
         std::initializer_list<QWidget*>{&raw, &program, &stream, &result, &progress}) {
      expect_named_controls(dialog);
      if (QTest::currentTestFailed())
        return;
    }
  }

  void eachMnemonicIsUsedOncePerWindow() {
    for (int index = 0; index < sheet()->page_count(); ++index)
      expect_unique_mnemonics(page(static_cast<Page>(index)));
    CRawPcmFormatDlg raw({0, 0, 1, 0, 44100, 0, 0});
    CProgramStreamDlg program({}, CProgramStreamDlg::Mode::edit);
    CStreamDlg stream({});
    CResultDlg result("log\n", "/tmp");
    // CProcessingDlg is not in this list, unlike in the naming check; expect_unique_mnemonics
    // fails a window that has no mnemonic at all.
    for (QWidget* dialog : std::initializer_list<QWidget*>{&raw, &program, &stream, &result})
      expect_unique_mnemonics(dialog);
  }

  // The letters that two controls shared act now.
  void movedMnemonicsAct() {
    {
      CResultDlg result("log\n", "/tmp");
      QVERIFY(show_active(&result));
      QSignalSpy closed(&result, &QDialog::rejected);
      QTest::keyClick(&result, Qt::Key_O, Qt::AltModifier);
      QVERIFY(closed.wait()); // a mnemonic clicks after the button has shown itself down
    }
    {
      CStreamDlg stream({});
      QVERIFY(show_active(&stream));
      // The letter belongs to a label here, so it moves the focus to the label's buddy at once and
      // no wait is needed.
      QTest::keyClick(&stream, Qt::Key_R, Qt::AltModifier);
      QCOMPARE(focus_name(&stream), QString(ctl::kRate));
    }
    sheet()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(sheet()));
    QWidget* encode = page(kEncode);
    QSignalSpy clicked(control<QPushButton>(encode, ctl::kRawSettings), &QPushButton::clicked);
    QTest::keyClick(sheet(), Qt::Key_I, Qt::AltModifier);
    QVERIFY(clicked.wait());
    auto* dialog = open_dialog<CRawPcmFormatDlg>(encode);
    QVERIFY(dialog != nullptr);
    dialog->reject();
  }

  void infoTabOrderFollowsTheRows() {
    auto* info = page<CInfoPage>(kInfo);
    type_into(control(info, ctl::kFile), q(media("sine_48k_stereo.wav")));
    // The report has to exist before the tab order is read, since Save is disabled without one and
    // a disabled button is passed over by Tab.
    QTest::keyClick(control(info, ctl::kFile), Qt::Key_Return); // Enter runs Show
    QVERIFY(!info->report_text().isEmpty());
    QCOMPARE(tab_order(sheet(), control(info, ctl::kFile)),
             QStringList({ctl::kFile, ctl::kBrowseFile, ctl::kFileType, ctl::kShow, ctl::kReport,
                          ctl::kSave, "qt_tabwidget_tabbar"}));
  }

  void infoSaveOnlyWithAReport() {
    auto* info = page<CInfoPage>(kInfo);
    auto* save = control<QPushButton>(info, ctl::kSave);
    QVERIFY(!save->isEnabled());
    type_into(control(info, ctl::kFile), q(media("sine_48k_stereo.wav")));
    click(info, ctl::kShow);
    QVERIFY(save->isEnabled());
    // Created just before the failing Show, so the one call counted below comes from the missing
    // file.
    MessageRecorder boxes;
    type_into(control(info, ctl::kFile), "/nonexistent/file.wav");
    click(info, ctl::kShow);
    QCOMPARE(boxes.calls.size(), std::size_t{1});
    QVERIFY(!save->isEnabled());
  }

  void severalEntriesAreSelectedAndDeleted() {
    auto* list_page = page<CListPage>(kEncode);
    list_page->add_files({"/m/a.wav", "/m/b.wav", "/m/c.wav", "/m/d.wav"});
    auto* list = control<QListWidget>(list_page, ctl::kFileList);
    list->setFocus();
    // The plain click selects row 0 and the Ctrl click adds row 2, so a.wav and c.wav go and b.wav
    // and d.wav stay.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualItemRect(list->item(2)).center());
    QCOMPARE(list->selectedItems().size(), 2);
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(list_entries(list_page), QStringList({"/m/b.wav", "/m/d.wav"}));
    // Nothing is selected after the removal, so the button has nothing to act on.
    QVERIFY(!control(list_page, ctl::kDelete)->isEnabled());
    // The Delete button takes several too.
    list->selectAll();
    click(list_page, ctl::kDelete);
    QCOMPARE(list_entries(list_page), QStringList());
  }

  void deleteKeyRemovesTheSelectedStream() {
    MuxScript script;
    script.streams.resize(2);
    script.streams[0].input = "a.m2v";
    script.streams[1].input = "b.m2v";
    script.streams[1].number = 1;
    CProgramStreamDlg dialog(script, CProgramStreamDlg::Mode::edit);
    QVERIFY(show_active(&dialog));
    auto* list = control<QTreeWidget>(&dialog, ctl::kStreamList);
    list->setFocus();
    // Row 0 is the one to go, so b.m2v moves up to the top; its input shows in column 2.
    list->setCurrentItem(list->topLevelItem(0));
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(2), QString("b.m2v"));
  }

  void enterOrDoubleClickOnAMuxEntryEditsIt() {
    ScratchDir dir;
    // The dialog is filled from this script, whose single stream is what the size check below
    // looks for. The input a.m2v is never created.
    write_text(dir.file("a.mux"), "zms\nstream video:0\n input \"a.m2v\"\nend\nend\n");
    auto* mux = page<CMuxPage>(kMux);
    mux->add_files({q(dir.file("a.mux"))});
    auto* list = control<QListWidget>(mux, ctl::kFileList);
    list->setFocus();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    QCOMPARE(list->selectedItems().size(), 1);
    QTest::keyClick(list, Qt::Key_Return);
    auto* dialog = open_dialog<CProgramStreamDlg>(mux);
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->script().streams.size(), std::size_t{1});
    dialog->reject();
    // Makes sure the first dialog is gone, otherwise the double click could seem to work by
    // finding the old one.
    QVERIFY(open_dialog<CProgramStreamDlg>(mux) == nullptr);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                       list->visualItemRect(list->item(0)).center());
    dialog = open_dialog<CProgramStreamDlg>(mux);
    QVERIFY(dialog != nullptr);
    dialog->reject();
  }

  void pageButtonsAndOptionsSayWhatTheyDo() {
    for (int index = 0; index < sheet()->page_count(); ++index) {
      QWidget* shown = page(static_cast<Page>(index));
      for (QWidget* widget : controls_of(shown))
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget))
          QVERIFY2(!widget->toolTip().isEmpty(), qPrintable(widget->objectName()));
    }
  }

  // The focus starts on the choice made, whichever it is.
  void rawPcmFormatFocusIsOnTheCheckedChoice_data() {
    QTest::addColumn<int>("eight_bit");
    QTest::addColumn<QString>("focus");
    QTest::newRow("16 bit") << 0 << QString(ctl::k16Bit);
    QTest::newRow("8 bit") << 1 << QString(ctl::k8Bit);
  }
  void rawPcmFormatFocusIsOnTheCheckedChoice() {
    QFETCH(int, eight_bit);
    QFETCH(QString, focus);
    // The first value is the eight_bit column: 0 expects the focus on the 16 bit choice, 1 on the
    // 8 bit one.
    CRawPcmFormatDlg dialog({eight_bit, 0, 1, 0, 44100, 0, 0});
    QVERIFY(show_active(&dialog));
    QCOMPARE(focus_name(&dialog), focus);
  }

  void focusReturnsToTheButtonThatOpenedADialog() {
    QWidget* encode = page(kEncode);
    auto* button = control<QPushButton>(encode, ctl::kRawSettings);
    QTest::mouseClick(button, Qt::LeftButton);
    auto* dialog = open_dialog<CRawPcmFormatDlg>(encode);
    QVERIFY(dialog != nullptr);
    // The focus has to have left the button first; otherwise the last check could hold without any
    // return of focus.
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    click(dialog, ctl::kCancel);
    QVERIFY(QTest::qWaitForWindowActive(sheet()));
    QCOMPARE(QApplication::focusWidget(), button);
  }

  // "1:All" uses no number: a bad one left in the disabled field blocks
  // neither Start nor another tab.
  void unusedStreamNumberIsNotChecked() {
    MessageRecorder boxes;
    QWidget* demux = page(kDemux);
    choose_item(control<QComboBox>(demux, ctl::kStream), 1);
    // Typed while choice 1 keeps the field enabled; going back to choice 0 then leaves the bad
    // number behind in a disabled field.
    type_into(control(demux, ctl::kStreamNumber), "99999999");
    choose_item(control<QComboBox>(demux, ctl::kStream), 0);
    click_tab(kInfo);
    QCOMPARE(sheet()->active_index(), int(kInfo));
    QCOMPARE(boxes.texts(), QStringList());
    // In use, the same number is refused.
    click_tab(kDemux);
    choose_item(control<QComboBox>(demux, ctl::kStream), 1);
    type_into(control(demux, ctl::kStreamNumber), "99999999");
    click_tab(kInfo);
    // The click on the Info tab is refused: the Demux page stays active and one message is shown.
    QCOMPARE(sheet()->active_index(), int(kDemux));
    QCOMPARE(boxes.calls.size(), std::size_t{1});
  }

  // A FIFO would block the reader before the window is drawn.
  void fifoIsNotAFileToReport_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("typed") << "typed";
    QTest::newRow("dropped") << "dropped";
    QTest::newRow("list page") << "list page";
  }
  void fifoIsNotAFileToReport() {
    QFETCH(QString, way);
    ScratchDir dir;
    const std::string fifo = make_fifo(dir);
    MessageRecorder boxes;
    // Three ways in, one message: each must be refused with the same text, and on the list page
    // the entry must not be added either.
    if (way == "typed") {
      QWidget* info = page(kInfo);
      type_into(control(info, ctl::kFile), q(fifo));
      click(info, ctl::kShow);
    } else if (way == "dropped") {
      QVERIFY(drop_files(page(kInfo), {q(fifo)}));
    } else {
      auto* list_page = page<CListPage>(kDemux);
      QVERIFY(drop_files(list_page, {q(fifo)}));
      QCOMPARE(list_entries(list_page), QStringList());
    }
    QCOMPARE(boxes.texts(), QStringList{q("file name: " + fifo + "\nnot a regular file")});
  }

  void fifoOnTheCommandLineIsRefused() {
    ScratchDir dir;
    const std::string fifo = make_fifo(dir);
    MessageRecorder boxes;
    // The application from init() goes first; make_unique alone would build the second while the
    // first still existed.
    app_.reset();
    app_ = std::make_unique<CMainApp>();
    app_->start({q(fifo)});
    QCoreApplication::sendPostedEvents(); // the page's show-file event
    QCOMPARE(boxes.texts(), QStringList{q("file name: " + fifo + "\nnot a regular file")});
    // A path from the command line leads to the Info page even when the file is refused.
    QCOMPARE(sheet()->active_index(), int(kInfo));
  }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included below;
// without it the meta-object that lists the slots would be missing.
KELMUX_QTEST_MAIN(DesktopHabitsTest)
#include "desktop_habits_qtest.moc"
