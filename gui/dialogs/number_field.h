// NumberField: an edit with spin arrows for a whole number from 0 to a
// maximum. Auto fields show 0 as "Auto" and read an empty text or "auto" in
// any letter case as 0. Reading a field on OK refuses anything else that is no
// whole number in range with one message and puts the focus back on it.
#pragma once

#include <QAbstractSpinBox>

#include <cstdint>
#include <optional>

class NumberField : public QAbstractSpinBox {
  Q_OBJECT
public:
  struct Options {
    std::uint32_t maximum;
    std::uint32_t step = 1000; // one click of the arrows
    bool auto_zero = false;    // 0 reads and shows as "Auto"
    bool digits_only = false;  // nothing but digits can be typed
  };

  explicit NumberField(const Options& options, QWidget* parent = nullptr);

  // Shows the value (0 as "Auto" in an Auto field).
  void set_value(std::uint32_t value);
  // The value of the text, or nothing when it is no whole number in range.
  // Leading blanks are dropped.
  std::optional<std::uint32_t> value() const;
  // Stores the value; else shows the bad-number message, puts the focus back
  // on the field and returns false.
  bool take(std::uint32_t* value);

  void stepBy(int steps) override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  StepEnabled stepEnabled() const override;
  QValidator::State validate(QString& input, int& position) const override;

private:
  Options options_;
};

// The message for a text that is no whole number from 0 to maximum.
QString bad_number_message(std::uint32_t maximum, bool auto_zero);
