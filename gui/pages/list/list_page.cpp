/*
 * Builds the controls shared by the list pages and runs a batch over the listed files. Add and
 * dropped files both end in add_files(); changes of the rows or the selection end in
 * update_buttons(), which also tells the derived page through list_changed(). Start commits the
 * fields to the shared settings, sets the engine's output folder, checks the folder and the
 * planned outputs, and then calls the derived page's process_file() for the entries. The derived
 * page supplies outputs_of() and process_file(), and calls finish_tab_order() after adding its own
 * buttons.
 */
#include "gui/pages/list/list_page.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>
#include <vector>

#include <sys/stat.h>

#include "engine/output_path.h"
#include "gui/control_ids.h"
#include "gui/dialogs/dialog_support.h"
#include "gui/message_box.h"
#include "gui/pages/file_dialogs.h"
#include "gui/pages/list/file_list.h"
#include "gui/progress/batch_hooks.h"

namespace {

// A folder that is not there (or is no folder); a name the system refuses
// for its length is left to the engine, which names the output it refused.
bool folder_is_missing(const QByteArray& folder) {
  // An empty folder name is accepted, and batch_end_line() shows it as ".". Errors other than a
  // missing name or a non-folder in the path, such as a denied search, also count as "not missing"
  // here.
  struct stat st {};
  if (folder.isEmpty())
    return false;
  if (::stat(folder.constData(), &st) == 0)
    return !S_ISDIR(st.st_mode);
  return errno == ENOENT || errno == ENOTDIR;
}

// The last line of a batch's log: how it ended.
std::string batch_end_line(const std::vector<std::string>& entries, std::size_t done,
                           const std::string& folder) {
  const std::string outputs = "outputs in " + (folder.empty() ? std::string(".") : folder);
  if (done == entries.size())
    return "batch done: " + std::to_string(done) + " of " + std::to_string(entries.size()) +
           " files, " + outputs;
  // The count of successes doubles as the index of the entry that stopped the batch, which holds
  // only if nothing runs after a failure. With three entries and a failure on the second, done is
  // 1: the line says file 2 of 3, names entries[1] and gives 1 done.
  return "batch stopped at file " + std::to_string(done + 1) + " of " +
         std::to_string(entries.size()) + ": " + entries[done] + " (" + std::to_string(done) +
         " done, " + outputs + ")";
}

} // namespace

// Only the pointer add_filter is kept, so the text must outlive the page; a constant with static
// storage does.
CListPage::CListPage(AppSettings& settings, const QString& object_name, const char* add_filter,
                     QWidget* parent)
    : CSheetPage(settings, object_name, parent), add_filter_(add_filter), list_(new FileList(this)),
      add_(named_button(tr("&Add..."), ctl::kAdd, this)), list_buttons_(new QVBoxLayout),
      delete_(named_button(tr("&Delete"), ctl::kDelete, this)),
      clear_(named_button(tr("&Clear"), ctl::kClear, this)), content_(new QVBoxLayout),
      output_folder_(new QLineEdit(this)),
      browse_(named_button(tr("&Browse..."), ctl::kBrowseFolder, this)),
      overwrite_(new QCheckBox(tr("Over&write"), this)),
      start_(named_button(tr("&Start"), ctl::kStart, this)) {
  setAcceptDrops(true);
  output_folder_->setObjectName(ctl::kOutputFolder);
  overwrite_->setObjectName(ctl::kOverwrite);

  QLabel* list_label = buddy_label(tr("&File List:"), list_, this);
  list_buttons_->addWidget(add_);
  list_buttons_->addWidget(delete_);
  list_buttons_->addWidget(clear_);
  list_buttons_->addStretch(1);
  auto* list_row = new QHBoxLayout;
  list_row->addWidget(list_, 1);
  list_row->addLayout(list_buttons_);

  QLabel* folder_label = buddy_label(tr("&Output Folder:"), output_folder_, this);
  overwrite_->setAccessibleName(label_name(overwrite_->text()));
  add_->setToolTip(tr("Add files to the list"));
  delete_->setToolTip(tr("Remove the selected files from the list (Delete key)"));
  clear_->setToolTip(tr("Remove every file from the list"));
  output_folder_->setToolTip(tr("The folder the output files are written into"));
  browse_->setToolTip(tr("Choose the output folder"));
  overwrite_->setToolTip(tr("Replace output files that already exist"));
  start_->setToolTip(tr("Process every file of the list, from the top"));
  auto* output = new QGridLayout;
  output->addWidget(folder_label, 0, 0);
  output->addWidget(output_folder_, 0, 1);
  output->addWidget(browse_, 0, 2);
  output->addWidget(overwrite_, 1, 1);
  output->addWidget(start_, 1, 2);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_label);
  layout->addLayout(list_row, 1);
  layout->addLayout(content_);
  layout->addLayout(output);

  // Selection and rows are watched separately because rows can be added without a change of
  // selection. The reset signal is needed as well, since clearing a list widget resets its model
  // and does not report removed rows.
  connect(list_, &QListWidget::itemSelectionChanged, this, &CListPage::update_buttons);
  connect(list_->model(), &QAbstractItemModel::rowsInserted, this, &CListPage::update_buttons);
  connect(list_->model(), &QAbstractItemModel::rowsRemoved, this, &CListPage::update_buttons);
  connect(list_->model(), &QAbstractItemModel::modelReset, this, &CListPage::update_buttons);
  connect(add_, &QPushButton::clicked, this, &CListPage::add_clicked);
  connect(delete_, &QPushButton::clicked, list_, &FileList::remove_selected);
  connect(clear_, &QPushButton::clicked, list_, &QListWidget::clear);
  connect(browse_, &QPushButton::clicked, this, &CListPage::browse_clicked);
  connect(start_, &QPushButton::clicked, this, &CListPage::run_batch);
  // During construction the virtual list_changed() still resolves to the empty version of this
  // class. A derived page that overrides it has to call it once in its own constructor to set its
  // first state.
  update_buttons();
}

// The list empties its model as it goes, after this page's part is gone.
CListPage::~CListPage() {
  // The model and the list widget are separate senders, so each is disconnected. Without this,
  // signals sent while the child widgets are destroyed would call update_buttons() on a page that
  // is partly gone.
  list_->model()->disconnect(this);
  list_->disconnect(this);
}

void CListPage::add_list_button(QPushButton* button) {
  // Index 0 is Add, and the count of earlier extra buttons gives the next place: a first extra
  // button goes to 1, a second to 2, and Delete moves down to 3. The button is appended to
  // extra_buttons_ only afterwards, or the index would be one too high.
  list_buttons_->insertWidget(1 + static_cast<int>(extra_buttons_.size()), button);
  extra_buttons_.append(button);
}

void CListPage::finish_tab_order(const QList<QWidget*>& own) {
  // Qt sets the tab order pair by pair, so the whole chain is collected first and each widget is
  // then linked to the one after it.
  QList<QWidget*> chain{list_, add_};
  for (QPushButton* button : extra_buttons_)
    chain << button;
  chain << delete_ << clear_ << own << output_folder_ << browse_ << overwrite_ << start_;
  for (qsizetype i = 0; i + 1 < chain.size(); ++i)
    setTabOrder(chain[i], chain[i + 1]);
}

void CListPage::enter() {
  output_folder_->setText(settings().output_folder);
  overwrite_->setChecked(settings().overwrite != 0);
}

bool CListPage::commit() {
  settings().output_folder = output_folder_->text();
  settings().overwrite = overwrite_->isChecked() ? 1 : 0;
  return true;
}

void CListPage::update_buttons() {
  const bool listed = list_->count() > 0;
  delete_->setEnabled(list_->has_selection());
  clear_->setEnabled(listed);
  start_->setEnabled(listed);
  list_changed();
}

void CListPage::add_files(const QStringList& paths) {
  // Dropped files and a file dialog's answer can both arrive here, so the check stands here and
  // not in the callers.
  if (batch_running())
    return;
  // A refused path is skipped and the remaining ones are still added.
  for (const QString& path : paths)
    if (!refuse_irregular_file(this, path))
      list_->add_path(path);
}

void CListPage::add_clicked() {
  choose_files(this, add_filter_, true, [this](const QStringList& paths) { add_files(paths); });
}

void CListPage::browse_clicked() {
  choose_folder(this, output_folder_->text(),
                [this](const QString& folder) { output_folder_->setText(folder); });
}

void CListPage::run_batch() {
  // The running check comes first so that a second Start does not commit changed fields into the
  // settings a running batch uses.
  if (batch_running() || !commit())
    return;
  // The batch works on this copy of the paths, so later changes of the list do not alter its
  // entries or their numbering.
  const std::vector<std::string> entries = list_->paths();
  if (entries.empty())
    return;
  const QByteArray folder = QFile::encodeName(settings().output_folder);
  // The engine must have the folder before outputs_of() is called below, because the output paths
  // are made from it.
  if (const EngineResult r = set_output_directory(folder.toStdString()); r < 0) {
    show_file_failure(this, settings().output_folder, r);
    return;
  }
  if (folder_is_missing(folder)) {
    show_message_box(this, QStringLiteral("folder name: %1\nthe output folder does not exist")
                               .arg(settings().output_folder));
    return;
  }
  std::vector<EntryOutputs> outputs;
  outputs.reserve(entries.size());
  // outputs[i] belongs to entries[i]; find_output_conflict() pairs the two vectors by index.
  for (const std::string& entry : entries)
    outputs.push_back(outputs_of(entry));
  if (const std::string conflict = find_output_conflict(entries, outputs); !conflict.empty()) {
    show_message_box(this, QString::fromLocal8Bit(conflict));
    return;
  }
  std::size_t done = 0;
  // done is captured by reference and read right after the call, which relies on run_file_batch()
  // returning only when the batch has ended.
  run_file_batch(entries, [this, &done](const char* entry) {
    const bool succeeded = process_file(entry);
    done += succeeded ? 1 : 0;
    return succeeded;
  });
  show_result_log(QString::fromLocal8Bit(batch_end_line(entries, done, output_directory())));
}
