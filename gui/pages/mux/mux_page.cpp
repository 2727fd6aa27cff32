/*
 * Adds creating and editing of mux files to the common list page and supplies its per-file
 * operation. Add New and Edit both open the script dialog; accepting it leads to save_script(),
 * which writes the file and, for a new one, lists it. If saving fails, the dialog opens again with
 * the same script, so the user's entries are kept. During a batch the base class calls
 * outputs_of() and then process_file() with the same extension behind both.
 */
#include "gui/pages/mux/mux_page.h"

#include <QFile>
#include <QPushButton>

#include "gui/control_ids.h"
#include "gui/message_box.h"
#include "gui/pages/list/entry_files.h"
#include "gui/pages/list/file_list.h"
#include "gui/pages/mux/multiplex_file.h"

namespace {

constexpr char kAddFilter[] = "Mux File (*.mux|*.mux|All File (*.*)|*.*||";

} // namespace

CMuxPage::CMuxPage(AppSettings& settings, QWidget* parent)
    : CListPage(settings, QStringLiteral("muxPage"), kAddFilter, parent),
      add_new_(new QPushButton(tr("Add &New..."), this)),
      edit_(new QPushButton(tr("&Edit..."), this)) {
  add_new_->setObjectName(ctl::kAddNew);
  edit_->setObjectName(ctl::kEdit);
  add_list_button(add_new_);
  add_list_button(edit_);
  connect(add_new_, &QPushButton::clicked, this, &CMuxPage::add_new);
  connect(edit_, &QPushButton::clicked, this, &CMuxPage::edit_selected);
  // A double click or Enter on an entry.
  connect(file_list(), &QListWidget::itemActivated, this, &CMuxPage::edit_selected);
  add_new_->setToolTip(tr("Make a new mux file and add it to the list"));
  edit_->setToolTip(tr("Edit the selected mux file (double click or Enter on it)"));
  finish_tab_order({});
  // The base constructor could not reach this class's override, so the first state of Edit is set
  // here.
  list_changed();
}

void CMuxPage::list_changed() { edit_->setEnabled(file_list()->selected_count() == 1); }

void CMuxPage::add_new() {
  open_script_dialog(MuxScript{}, CProgramStreamDlg::Mode::new_file, QString());
}

// A mux file that cannot be read has been reported by the reader.
void CMuxPage::edit_selected() {
  // Activating an entry with several selected gives an empty path, and nothing opens.
  const QString path = file_list()->selected_path();
  if (path.isEmpty())
    return;
  MuxScript script;
  if (mux_script_read(QFile::encodeName(path).constData(), &script))
    open_script_dialog(script, CProgramStreamDlg::Mode::edit, path);
}

void CMuxPage::open_script_dialog(const MuxScript& script, CProgramStreamDlg::Mode mode,
                                  const QString& path) {
  auto* dialog = new CProgramStreamDlg(script, mode, this);
  // open() returns at once, so mode and path are captured by value. deleteLater() waits for the
  // event loop, which keeps the dialog alive while this slot reads its script and path.
  connect(dialog, &QDialog::accepted, this, [this, dialog, mode, path] {
    save_script(dialog->script(), mode,
                mode == CProgramStreamDlg::Mode::new_file ? dialog->path() : path);
  });
  connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
  dialog->open();
}

void CMuxPage::save_script(const MuxScript& script, CProgramStreamDlg::Mode mode,
                           const QString& path) {
  const QByteArray file = QFile::encodeName(path);
  const EngineResult r = mux_script_save(script, file.constData());
  if (r == 0) {
    // An edited file is already in the list, and adding its path again would list it twice.
    if (mode == CProgramStreamDlg::Mode::new_file)
      file_list()->add_path(path);
    return;
  }
  show_file_failure(this, path, r);
  open_script_dialog(script, mode, path);
}

EntryOutputs CMuxPage::outputs_of(const std::string& entry) const {
  return entry_outputs(entry, kZmsExtension);
}

bool CMuxPage::process_file(const std::string& entry) {
  // run_batch() has committed the check box before it gets here, so the setting matches what the
  // page showed at Start.
  return multiplex_file(entry, settings().overwrite);
}
