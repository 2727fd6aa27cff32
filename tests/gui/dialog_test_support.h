// Helpers of the settings-dialog window tests: finding controls by name,
// typing into them as a user does, recording message boxes, and reaching the
// dialogs a dialog opens.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <vector>

#include "gui/control_ids.h"
#include "gui/dialogs/stream_dlg.h"
#include "gui/message_box.h"

// The control of that object name; the test stops when there is none.
template <class T = QWidget> T* control(const QObject* parent, const char* name) {
  T* found = parent->findChild<T*>(QString::fromUtf8(name));
  if (found == nullptr)
    qFatal("no control %s", name);
  return found;
}

inline QString text_of(const QObject* parent, const char* name) {
  return control<QWidget>(parent, name)->property("text").toString();
}

inline void click(const QObject* parent, const char* name) {
  QTest::mouseClick(control<QAbstractButton>(parent, name), Qt::LeftButton);
}

// Replaces the whole text of an edit or number field by typing.
inline void type_into(QWidget* field, const QString& text) {
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClicks(field, text);
}

// Chooses the item of a drop-down list with the keyboard.
inline void choose_item(QComboBox* list, int index) {
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Home);
  for (int i = 0; i < index; ++i)
    QTest::keyClick(list, Qt::Key_Down);
}

// Shows a dialog as the active window, so focus moves as for a user.
inline bool show_active(QWidget* dialog) {
  dialog->show();
  dialog->activateWindow();
  return QTest::qWaitForWindowActive(dialog);
}

// The name of the control that has the focus inside dialog.
inline QString focus_name(const QWidget* dialog) {
  const QWidget* focus = dialog->focusWidget();
  return focus != nullptr ? focus->objectName() : QString();
}

// The object names of the controls Tab visits from the first one, until the
// focus comes back to it.
inline QStringList tab_order(QWidget* dialog, QWidget* first) {
  first->setFocus(Qt::TabFocusReason);
  QStringList names{first->objectName()};
  for (int i = 0; i < 40; ++i) {
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
    if (dialog->focusWidget() == first)
      break;
    names << focus_name(dialog);
  }
  return names;
}

// Every message box shown while it lives is recorded instead and answered OK.
class MessageRecorder {
public:
  MessageRecorder() {
    set_message_box_recorder([this](const MessageBoxCall& call) {
      calls.push_back(call);
      return QMessageBox::Ok;
    });
  }
  ~MessageRecorder() { set_message_box_recorder({}); }
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  QStringList texts() const {
    QStringList list;
    for (const MessageBoxCall& call : calls)
      list << call.text;
    return list;
  }

  std::vector<MessageBoxCall> calls;
};

// OK was refused: exactly this message in a box of the program, the dialog
// still open and the focus on the control named.
inline void expect_refusal(const QDialog* dialog, const MessageRecorder& boxes,
                           const QString& message, const QString& focus) {
  QCOMPARE(boxes.texts(), QStringList{message});
  QCOMPARE(boxes.calls[0].title, QStringLiteral("kelmux GUI"));
  QVERIFY(dialog->isVisible());
  QCOMPARE(dialog->result(), int(QDialog::Rejected));
  QCOMPARE(focus_name(dialog), focus);
}

// The visible dialog of that class a parent opened; null when there is none.
template <class T> T* open_dialog(const QObject* parent) {
  for (T* dialog : parent->findChildren<T*>())
    if (dialog->isVisible())
      return dialog;
  return nullptr;
}

// Types a file name into an open file dialog and clicks its Open or Save
// button, as a user does.
inline void choose_in_file_dialog(QFileDialog* dialog, const QString& file_name) {
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  if (name == nullptr || buttons == nullptr)
    qFatal("the file dialog has no name field or buttons");
  name->setCompleter(nullptr); // its popup would take the keys typed after the first
  type_into(name, file_name);
  const auto role = dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                    : QDialogButtonBox::Open;
  QTest::mouseClick(buttons->button(role), Qt::LeftButton);
}

// What a user types into the Stream Setting dialog.
struct StreamTyping {
  QString source = {};
  int kind = 0; // index of the Stream list: 0 Video ... 4 Data
  QString number = QStringLiteral("0");
  QString max_packet = {};
  QString min_packet = {};
  QString rate = {};
};

inline void fill_stream_dialog(QWidget* dialog, const StreamTyping& typing) {
  type_into(control(dialog, ctl::kSourceFile), typing.source);
  choose_item(control<QComboBox>(dialog, ctl::kStream), typing.kind);
  type_into(control(dialog, ctl::kStreamNumber), typing.number);
  type_into(control(dialog, ctl::kMaxPacketSize), typing.max_packet);
  type_into(control(dialog, ctl::kMinPacketSize), typing.min_packet);
  type_into(control(dialog, ctl::kRate), typing.rate);
}

// Add... on a Program Stream Setting dialog, then the Stream Setting dialog
// filled and confirmed with OK.
inline void add_stream(QWidget* dialog, const StreamTyping& typing) {
  click(dialog, ctl::kAddStream);
  auto* stream = open_dialog<CStreamDlg>(dialog);
  QVERIFY(stream != nullptr);
  fill_stream_dialog(stream, typing);
  click(stream, ctl::kOk);
  QVERIFY(!stream->isVisible());
}
