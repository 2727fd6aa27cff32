// The controls of one window, created through create_control into a list
// whose order is also the tab order. The list watches its controls: Tab and
// Shift+Tab walk the list and leave a field only when it commits; a mouse
// press on another control first commits the focused field; keys on locked
// controls are ignored and a locked drop-down list keeps its selection;
// FieldCommittedEvents reaching a group box go on to its parent.
#pragma once

#include "player/ui/control_record.h"

#include <QObject>

#include <memory>
#include <string_view>
#include <vector>

class QComboBox;
class QKeyEvent;
class QMouseEvent;

// Everything create_control needs to make one control.
struct ControlSpec {
  const char* name = "";          // the control's object name
  const char* error_caption = ""; // title of its error boxes; empty: "Error"
  ControlKind kind = ControlKind::Text;
  QString text{};
  unsigned style = 0; // STYLE_ bits
  QWidget* parent = nullptr;
  unsigned flags = 0; // CF_ flags; CF_WORD follows the bound value
  std::int32_t min = 0;
  std::int32_t max = 0;
  BoundValue bound{};
  Validator validator{};
  const char* tooltip_title = nullptr;
  const char* tooltip_text = nullptr; // none: no tooltip
  int width_chars = 0;                // edits: wide enough for this many digits
};

class ControlList : public QObject {
  Q_OBJECT

public:
  ControlList() = default;
  // Stops watching the controls that are still alive.
  ~ControlList() override;
  ControlList(const ControlList&) = delete;
  ControlList& operator=(const ControlList&) = delete;

  ControlRecord* find(const QObject* control) const;
  ControlRecord* find(std::string_view name) const;
  const std::vector<std::unique_ptr<ControlRecord>>& records() const { return records_; }

  // Commits the control of this list that has the focus in its window (OK,
  // Apply and Process! do this first, however they are triggered); true when
  // it was accepted or no control of the list has the focus.
  bool commit_focused() const;
  // Focuses the first enabled control of the list that is a tab stop.
  void focus_first() const;
  // Every control's own enabled state, kept in its record and given back.
  void remember_enabled_states();
  void restore_enabled_states() const;

  void append(std::unique_ptr<ControlRecord> record);

signals:
  // The user chose another item of a drop-down list that is not locked; its
  // record still remembers the selection before. (A locked list's change is
  // undone and not reported.)
  void selectionChanged(QComboBox* list, int index);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool on_key(ControlRecord& record, const QKeyEvent& event);
  bool on_mouse_press(ControlRecord& record, const QMouseEvent& event);
  void on_tab(const ControlRecord& record, bool backwards) const;
  void on_activated(QComboBox* list, int index);
  ControlRecord* focused_record() const;

  std::vector<std::unique_ptr<ControlRecord>> records_;
};

// Makes the control with its tooltip, shows the bound value with CF_INIT and
// appends its record to the list. Without a parent nothing is made:
// "Unable to create: " and the name through report_system_error, and null.
QWidget* create_control(ControlList& list, const ControlSpec& desc);

// Sets or clears CF_LOCKED; a locked edit is read-only.
void lock_control(ControlRecord& record, bool on);
