// The "Mux" page: mux files into ZMS program streams. Beside Add it has
// "Add New..." (1041), which makes a mux file in the Program Stream Setting
// dialog and lists it, and "Edit..." (1042, enabled while an entry is
// selected), which edits the selected mux file in place. A mux file that
// cannot be written is named in a message and the dialog comes back with
// what was entered, for another try.
#pragma once

#include "engine/mux_file.h"
#include "gui/dialogs/program_stream_dlg.h"
#include "gui/pages/list/list_page.h"

class CMuxPage : public CListPage {
  Q_OBJECT

public:
  explicit CMuxPage(AppSettings& settings, QWidget* parent = nullptr);

  void add_new();
  void edit_selected();

protected:
  EntryOutputs outputs_of(const std::string& entry) const override;
  bool process_file(const std::string& entry) override;
  void list_changed() override;

private:
  // Opens the dialog on script; OK writes it (to the path chosen in the
  // dialog in "new" mode, else to path).
  void open_script_dialog(const MuxScript& script, CProgramStreamDlg::Mode mode,
                          const QString& path);
  void save_script(const MuxScript& script, CProgramStreamDlg::Mode mode, const QString& path);

  QPushButton* add_new_;
  QPushButton* edit_;
};
