// CProgramStreamDlg: the "Program Stream Setting" dialog, which edits a whole
// mux script: the pack sizes and rate of the program stream and its list of
// streams (added and edited through CStreamDlg). In "new" mode OK also asks
// where to save the script; the caller writes the file.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

#include "engine/mux_file.h"

class QPushButton;
class QTreeWidget;
class NumberField;

class CProgramStreamDlg : public QDialog {
  Q_OBJECT
public:
  enum class Mode { new_file, edit };

  CProgramStreamDlg(const MuxScript& script, Mode mode, QWidget* parent = nullptr);

  // The script as edited; its settings are those OK accepted.
  const MuxScript& script() const { return script_; }
  // In "new" mode after OK: the file chosen for the script.
  const QString& path() const { return path_; }

  void accept() override;

private:
  // Opens the Stream Setting dialog on entry; store takes what its OK accepted.
  void open_stream_dialog(const MuxScriptStream& entry,
                          std::function<void(const MuxScriptStream&)> store);
  void add_stream();
  void edit_stream();
  void delete_stream();
  // Fills the list from the script and selects row (none when negative).
  void refill(int row);
  void update_buttons();
  int selected_row() const;
  bool read_controls(MuxScript* script);
  void ask_path();

  MuxScript script_;
  Mode mode_;
  QString path_;
  NumberField* max_pack_ = nullptr; // ctl1043, arrows 1044
  NumberField* min_pack_ = nullptr; // ctl1045, arrows 1046
  NumberField* rate_ = nullptr;     // ctl1064, arrows 1048
  QTreeWidget* list_ = nullptr;     // ctl1049
  QPushButton* add_ = nullptr;      // ctl1050
  QPushButton* edit_ = nullptr;     // ctl1042
  QPushButton* delete_ = nullptr;   // ctl1052
};
