// The "Demux" page: ZMS program streams into their elementary streams. Its
// data is the Stream choice (1014) and the stream number (1015 with its
// arrows), which only one-stream choices use.
#pragma once

#include "gui/pages/demux/demux_file.h"
#include "gui/pages/list/list_page.h"

class NumberField;
class QComboBox;

class CDemuxPage : public CListPage {
  Q_OBJECT

public:
  explicit CDemuxPage(AppSettings& settings, QWidget* parent = nullptr);

  void enter() override;
  // Refuses a number that is no whole number from 0 to 65535 with the
  // toolkit's message, the focus staying on the field.
  bool commit() override;

  const DemuxSelection& selection() const { return data_; }

protected:
  EntryOutputs outputs_of(const std::string& entry) const override;
  bool process_file(const std::string& entry) override;

private:
  DemuxSelection data_;
  QComboBox* stream_;
  NumberField* number_;
};
