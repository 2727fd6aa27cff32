/*
 * Builds the controls of a window and makes sure a field commits before the focus leaves it by Tab
 * or mouse. create_control makes the widget, fills its record, shows and locks it, and hands it to
 * append, which starts watching it. From then on eventFilter looks up the record of the watched
 * widget and passes keys and mouse presses to their handlers, while a choice in a drop-down list
 * arrives in on_activated. That last step relies on remembered_selection, which the handlers save
 * before the widget sees the input.
 */
#include "player/ui/control_list.h"

#include "player/formats/player_hooks.h"
#include "player/ui/tooltips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <cerrno>
#include <string>

namespace {

bool takes_focus(ControlKind kind) {
  return kind == ControlKind::PushButton || kind == ControlKind::CheckBox ||
         kind == ControlKind::Edit || kind == ControlKind::DropDownList ||
         kind == ControlKind::Slider;
}

Qt::Alignment text_alignment(unsigned style) {
  // STYLE_RIGHT wins when both bits are set.
  if (style & STYLE_RIGHT)
    return Qt::AlignRight | Qt::AlignVCenter;
  if (style & STYLE_CENTER)
    return Qt::AlignCenter;
  return Qt::AlignLeft | Qt::AlignVCenter;
}

// An edit just wide enough for the given number of digits.
void fit_digits(QLineEdit& edit, int digits) {
  const QFontMetrics metrics = edit.fontMetrics();
  // What the minimum width has beyond one widest character is taken as frame and margins. Room for
  // one digit more than asked is then added: 5 digits are measured as six zeros.
  const int frame = edit.minimumSizeHint().width() - metrics.maxWidth();
  edit.setFixedWidth(frame + metrics.horizontalAdvance(QString(digits + 1, QLatin1Char('0'))));
}

QWidget* make_widget(const ControlSpec& desc) {
  switch (desc.kind) {
  case ControlKind::PushButton:
    return new QPushButton(desc.text, desc.parent);
  case ControlKind::CheckBox:
    return new QCheckBox(desc.text, desc.parent);
  case ControlKind::GroupBox:
    return new QGroupBox(desc.text, desc.parent);
  case ControlKind::Frame: {
    auto* frame = new QFrame(desc.parent);
    if (desc.style & STYLE_SUNKEN)
      frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return frame;
  }
  case ControlKind::Picture:
  case ControlKind::Text: {
    auto* label = new QLabel(desc.text, desc.parent);
    label->setAlignment(text_alignment(desc.style));
    if (desc.style & STYLE_SUNKEN)
      label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
  }
  case ControlKind::Edit: {
    auto* edit = new QLineEdit(desc.text, desc.parent);
    edit->setAlignment(text_alignment(desc.style));
    if (desc.width_chars > 0)
      fit_digits(*edit, desc.width_chars);
    return edit;
  }
  case ControlKind::DropDownList:
    return new QComboBox(desc.parent);
  case ControlKind::Slider:
    return new QSlider(Qt::Horizontal, desc.parent);
  }
  return nullptr;
}

// The last control of the list that is a tab stop, to chain the next after.
QWidget* last_tab_stop(const std::vector<std::unique_ptr<ControlRecord>>& records) {
  for (auto it = records.rbegin(); it != records.rend(); ++it)
    if (((*it)->style & STYLE_TAB_STOP) && (*it)->window != nullptr)
      return (*it)->window;
  return nullptr;
}

} // namespace

ControlList::~ControlList() {
  for (const auto& record : records_)
    if (record->window != nullptr)
      record->window->removeEventFilter(this);
}

ControlRecord* ControlList::find(const QObject* control) const {
  // Without this test a null control would match the first record whose widget is gone.
  if (control == nullptr)
    return nullptr;
  for (const auto& record : records_)
    if (record->window == control)
      return record.get();
  return nullptr;
}

ControlRecord* ControlList::find(std::string_view name) const {
  for (const auto& record : records_)
    if (record->name == name)
      return record.get();
  return nullptr;
}

ControlRecord* ControlList::focused_record() const {
  if (records_.empty() || records_.front()->window == nullptr)
    return nullptr;
  // The controls share one window, so the first one leads to it. Its focusWidget may be a widget
  // outside the list, which find turns into null.
  return find(records_.front()->window->window()->focusWidget());
}

bool ControlList::commit_focused() const {
  const ControlRecord* focused = focused_record();
  return focused == nullptr || commit_control(*focused);
}

void ControlList::focus_first() const {
  for (const auto& record : records_)
    if ((record->style & STYLE_TAB_STOP) && record->window != nullptr &&
        record->window->isEnabled()) {
      record->window->setFocus(Qt::OtherFocusReason);
      return;
    }
}

// Must run before the controls are disabled: restore_enabled_states writes back whatever was saved
// last.
void ControlList::remember_enabled_states() {
  for (const auto& record : records_)
    if (record->window != nullptr)
      record->saved_enabled = !record->window->testAttribute(Qt::WA_Disabled);
}

void ControlList::restore_enabled_states() const {
  for (const auto& record : records_)
    if (record->window != nullptr)
      record->window->setEnabled(record->saved_enabled);
}

void ControlList::append(std::unique_ptr<ControlRecord> record) {
  QWidget* window = record->window;
  // The chain is made before the record joins the list, so last_tab_stop finds the control before
  // this one and not this one itself.
  if (record->style & STYLE_TAB_STOP)
    if (QWidget* previous = last_tab_stop(records_))
      QWidget::setTabOrder(previous, window);
  window->installEventFilter(this);
  // activated is sent for a choice by the user, even of the same item, but not for
  // setCurrentIndex, so changes made by code do not reach on_activated.
  if (auto* list = qobject_cast<QComboBox*>(window))
    connect(list, &QComboBox::activated, this,
            [this, list](int index) { on_activated(list, index); });
  records_.push_back(std::move(record));
}

bool ControlList::eventFilter(QObject* watched, QEvent* event) {
  ControlRecord* record = find(watched);
  if (record == nullptr)
    return false;
  switch (event->type()) {
  case QEvent::KeyPress:
    return on_key(*record, static_cast<const QKeyEvent&>(*event));
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick:
    return on_mouse_press(*record, static_cast<const QMouseEvent&>(*event));
  // The filter runs before the list turns its selection, so this is still the old index, which
  // on_activated compares with the new one.
  case QEvent::Wheel:
    if (auto* list = qobject_cast<QComboBox*>(watched))
      record->remembered_selection = list->currentIndex();
    return false;
  default:
    break;
  }
  // The type is only known at run time and so cannot be a case label. When the parent is itself a
  // group box of this list, the event passes through here again and climbs one level further.
  if (event->type() == FieldCommittedEvent::registered_type() &&
      record->kind == ControlKind::GroupBox && record->parent != nullptr) {
    QCoreApplication::sendEvent(record->parent, event);
    return true;
  }
  return false;
}

bool ControlList::on_key(ControlRecord& record, const QKeyEvent& event) {
  const bool plain = !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  // Ctrl+Tab and Alt+Tab are left alone. Shift+Tab may come as Backtab or as Tab with Shift, and
  // both go backwards.
  if (plain && (event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab)) {
    on_tab(record, event.key() == Qt::Key_Backtab || (event.modifiers() & Qt::ShiftModifier));
    // Taken even when the field refused to commit; otherwise Qt would move the focus by itself.
    return true;
  }
  // Other keys reach the control, locked or not: a locked edit is read-only
  // and a locked list undoes a change, so moving, copying and mnemonics work.
  if (auto* list = qobject_cast<QComboBox*>(record.window.data()))
    record.remembered_selection = list->currentIndex();
  return false;
}

// The focus moves to the next enabled tab stop of the list (wrapping), when
// that control does not validate or the field being left commits.
void ControlList::on_tab(const ControlRecord& record, bool backwards) const {
  // The record must be in this list, as the search has no other end.
  std::size_t at = 0;
  while (records_[at].get() != &record)
    ++at;
  const std::size_t count = records_.size();
  // Adding count first keeps the unsigned index from going below zero: backwards from 0 of 4, step
  // 1 gives (0 + 4 - 1) % 4 = 3. The last step comes back to the record itself, so a lone tab stop
  // still commits.
  for (std::size_t step = 1; step <= count; ++step) {
    const ControlRecord& next = *records_[(backwards ? at + count - step : at + step) % count];
    if (!(next.style & STYLE_TAB_STOP) || next.window == nullptr || !next.window->isEnabled())
      continue;
    // The flag that counts is that of the control being entered. If the commit is refused the
    // focus stays, and no further control is tried.
    if ((next.flags & CF_NO_VALIDATE) || commit_control(record))
      next.window->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return;
  }
}

// Controls do not take the focus by themselves on a click (see
// create_control): the field that has it commits first, and only then does
// the clicked control get it. A refused field keeps the focus and the click
// is dropped.
bool ControlList::on_mouse_press(ControlRecord& record, const QMouseEvent& event) {
  // Other buttons, labels, frames and disabled controls pass through without a commit.
  if (!(event.button() == Qt::LeftButton || event.button() == Qt::RightButton) ||
      !takes_focus(record.kind) || !record.window->isEnabled())
    return false;
  if (!(record.flags & CF_NO_VALIDATE)) {
    ControlRecord* focused = focused_record();
    // A press inside the field that already has the focus does not commit it, so the user can
    // place the cursor while typing.
    if (focused != nullptr && focused != &record && !commit_control(*focused)) {
      focused->window->setFocus(Qt::OtherFocusReason);
      return true;
    }
  }
  if (auto* list = qobject_cast<QComboBox*>(record.window.data()))
    record.remembered_selection = list->currentIndex();
  // The focus policies set in create_control leave out clicks, so the focus has to be given here;
  // returning false then lets the press act on the control.
  record.window->setFocus(Qt::MouseFocusReason);
  return false;
}

void ControlList::on_activated(QComboBox* list, int index) {
  ControlRecord* record = find(list);
  // Picking the item that was already selected is no change and is not reported.
  if (record == nullptr || index == record->remembered_selection)
    return;
  if (record->flags & CF_LOCKED) {
    // Keeps the step back to the old item from sending currentIndexChanged.
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(record->remembered_selection);
    return;
  }
  emit selectionChanged(list, index);
}

QWidget* create_control(ControlList& list, const ControlSpec& desc) {
  if (desc.parent == nullptr) {
    errno = EINVAL; // a child control needs a parent window
    report_system_error((std::string("Unable to create: ") + desc.name).c_str());
    return nullptr;
  }
  QWidget* window = make_widget(desc);
  window->setObjectName(QString::fromUtf8(desc.name));
  // Neither policy takes the focus on a click. A control that is no tab stop can still get it from
  // on_mouse_press, since setFocus ignores the policy.
  if (takes_focus(desc.kind))
    window->setFocusPolicy((desc.style & STYLE_TAB_STOP) ? Qt::TabFocus : Qt::NoFocus);
  if (desc.tooltip_text != nullptr)
    set_control_tooltip(window, desc.tooltip_title, desc.tooltip_text);

  auto record = std::make_unique<ControlRecord>();
  record->name = desc.name;
  record->error_caption = desc.error_caption;
  record->parent = desc.parent;
  record->window = window;
  record->kind = desc.kind;
  record->style = desc.style;
  // The caller's CF_WORD is overwritten, so the flag always agrees with the width of the bound
  // variable.
  record->flags = desc.bound.is_word() ? (desc.flags | CF_WORD) : (desc.flags & ~CF_WORD);
  record->min = desc.min;
  record->max = desc.max;
  // This holds a pointer to the caller's variable, which must live as long as the control can be
  // refreshed or committed.
  record->bound = desc.bound;
  record->validator = desc.validator;
  if (record->flags & CF_INIT)
    refresh_control(*record);
  // The flag alone changes nothing on screen; lock_control also sets the read-only state and the
  // colours.
  if (record->flags & CF_LOCKED)
    lock_control(*record, true);
  list.append(std::move(record));
  return window;
}

void lock_control(ControlRecord& record, bool on) {
  record.flags = on ? (record.flags | CF_LOCKED) : (record.flags & ~CF_LOCKED);
  QWidget* window = record.window;
  if (auto* edit = qobject_cast<QLineEdit*>(window))
    edit->setReadOnly(on);
  // Other kinds only carry the flag and keep their look.
  if (!qobject_cast<QLineEdit*>(window) && !qobject_cast<QComboBox*>(window))
    return;
  // A locked field looks read-only: the window's background and dimmed text.
  window->setProperty("locked", on);
  if (!on) {
    // An empty palette drops the colours set below, so the control inherits its palette again.
    window->setPalette(QPalette());
    return;
  }
  // The Window and Disabled colours read here are not changed by the loop, so locking twice gives
  // the same look as locking once.
  QPalette palette = window->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Base, palette.color(group, QPalette::Window));
    palette.setColor(group, QPalette::Button, palette.color(group, QPalette::Window));
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText})
      palette.setColor(group, role, palette.color(QPalette::Disabled, QPalette::Text));
  }
  window->setPalette(palette);
}
