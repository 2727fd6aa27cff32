// One record per control of a Wavory window: what the control is, the value
// it is bound to, its range and checks. refresh_control shows the bound
// value; commit_control parses and checks what the user entered, stores it
// and tells the control's parent with a FieldCommittedEvent.
#pragma once

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

// Control flags.
inline constexpr unsigned CF_HEX = 0x01;          // the edit holds a hexadecimal number
inline constexpr unsigned CF_DECIMAL = 0x02;      // the edit holds a decimal number
inline constexpr unsigned CF_WORD = 0x04;         // the bound value is 16-bit, else 32-bit
inline constexpr unsigned CF_RANGE = 0x08;        // the value must lie within min..max
inline constexpr unsigned CF_NO_VALIDATE = 0x10;  // focusing it does not commit the field left
inline constexpr unsigned CF_INIT = 0x20;         // show the bound value at creation
inline constexpr unsigned CF_INPUT_GROUP = 0x40;  // belongs to the input group
inline constexpr unsigned CF_OUTPUT_GROUP = 0x80; // belongs to the output group
inline constexpr unsigned CF_LOCKED = 0x100;      // read-only

// What a control is: the widget made for it and how it takes part.
enum class ControlKind {
  PushButton,
  CheckBox,
  GroupBox,
  Text,    // static text (label or value)
  Frame,   // a frame holding other controls
  Picture, // a static picture
  Edit,
  DropDownList,
  Slider, // a horizontal position slider
};

// Style bits of a control.
inline constexpr unsigned STYLE_TAB_STOP = 0x01; // Tab stops here
inline constexpr unsigned STYLE_RIGHT = 0x02;    // text aligned right
inline constexpr unsigned STYLE_CENTER = 0x04;   // text centred
inline constexpr unsigned STYLE_SUNKEN = 0x08;   // sunken border

// The field a control shows and edits: a 16- or 32-bit number, the low 32
// bits of a 64-bit number, or a text; or nothing.
class BoundValue {
public:
  BoundValue() = default;
  BoundValue(std::uint16_t* word) : target_(word) {}
  BoundValue(std::uint32_t* number) : target_(number) {}
  BoundValue(std::string* text) : target_(text) {}
  static BoundValue low_32_bits(std::uint64_t* number) {
    BoundValue bound;
    bound.target_ = number;
    return bound;
  }

  bool is_number() const;
  bool is_text() const { return std::holds_alternative<std::string*>(target_); }
  bool is_word() const { return std::holds_alternative<std::uint16_t*>(target_); }
  std::uint32_t number() const;
  // Stores the low 16 or 32 bits (the high half of a 64-bit field is kept).
  void set_number(std::uint32_t value) const;
  QString text() const;

private:
  std::variant<std::monostate, std::uint16_t*, std::uint32_t*, std::uint64_t*, std::string*>
      target_;
};

struct ControlRecord;

// An extra check run after a field parsed; it shows its own message and
// returns false to refuse.
using Validator = std::function<bool(const ControlRecord&)>;

struct ControlRecord {
  std::string name;          // such as "txtInputFreq"
  std::string error_caption; // title of the field's error boxes; empty: "Error"
  QPointer<QWidget> parent;
  QPointer<QWidget> window; // the control itself
  ControlKind kind = ControlKind::Text;
  unsigned style = 0;
  unsigned flags = 0;
  std::int32_t min = 0;
  std::int32_t max = 0;
  BoundValue bound;
  Validator validator;
  bool saved_enabled = true; // kept by the main window while it plays
  // Drop-down lists: the selection as it was when the user last pressed a
  // key, clicked or turned the wheel on it, so before the user's change.
  int remembered_selection = -1;
};

// WM_FIELD_COMMITTED: sent to a control's parent after each accepted commit;
// group boxes pass it on to their own parent.
class FieldCommittedEvent : public QEvent {
public:
  explicit FieldCommittedEvent(QWidget* control) : QEvent(registered_type()), control_(control) {}
  static QEvent::Type registered_type();
  QWidget* control() const { return control_; }

private:
  QWidget* control_;
};

// Shows the bound value: edits and texts with CF_HEX in upper-case
// hexadecimal, with CF_DECIMAL in decimal, otherwise the bound text; check
// boxes ticked when it is not zero.
void refresh_control(const ControlRecord& record);

// Parses, stores and checks the field; false when it is refused (its message
// has been shown).
bool commit_control(const ControlRecord& record);
