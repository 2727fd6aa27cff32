// CStreamDlg: the "Stream Setting" dialog, which edits one stream entry of a
// mux script (source file, kind and number, packet sizes, rate). The entry
// comes back only when OK accepted it.
#pragma once

#include <QDialog>

#include "engine/mux_file.h"

class QComboBox;
class QLineEdit;
class NumberField;

class CStreamDlg : public QDialog {
  Q_OBJECT
public:
  explicit CStreamDlg(const MuxScriptStream& stream, QWidget* parent = nullptr);

  // The entry shown when the dialog opened, or what OK accepted.
  const MuxScriptStream& stream() const { return stream_; }

  void accept() override;

private:
  void browse();
  // Reads the controls into stream, refusing the first field or check that
  // fails.
  bool read_controls(MuxScriptStream* stream);

  MuxScriptStream stream_;
  QLineEdit* source_ = nullptr;       // ctl1053
  QComboBox* kind_ = nullptr;         // ctl1014
  NumberField* number_ = nullptr;     // ctl1015, arrows 1016
  NumberField* max_packet_ = nullptr; // ctl1059, arrows 1061
  NumberField* min_packet_ = nullptr; // ctl1062, arrows 1063
  NumberField* rate_ = nullptr;       // ctl1064, arrows 1048
};
