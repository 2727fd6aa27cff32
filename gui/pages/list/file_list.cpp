/*
 * Keeps paths in a list widget sorted by inserting each at its place, and hands them out in that
 * order. The binary search and path_before() depend on each other: a row added by any way other
 * than add_path() could break the order the search relies on.
 */
#include "gui/pages/list/file_list.h"
#include "gui/control_ids.h"

#include <QFile>
#include <QKeyEvent>

FileList::FileList(QWidget* parent) : QListWidget(parent) {
  setObjectName(ctl::kFileList);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void FileList::keyPressEvent(QKeyEvent* event) {
  // Delete with a modifier, or with nothing selected, goes to the base class.
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && has_selection()) {
    remove_selected();
    return;
  }
  QListWidget::keyPressEvent(event);
}

int FileList::selected_count() const { return static_cast<int>(selectedItems().size()); }

bool path_before(const QString& a, const QString& b) {
  const int folded = a.compare(b, Qt::CaseInsensitive);
  // "a.duv" and "A.duv" fold to equal, so the case-sensitive comparison decides and puts "A.duv"
  // first.
  return folded != 0 ? folded < 0 : a.compare(b, Qt::CaseSensitive) < 0;
}

void FileList::add_path(const QString& path) {
  // The first entry that comes after the path (binary search).
  int low = 0;
  int high = count();
  while (low < high) {
    const int middle = (low + high) / 2;
    // An equal entry moves low past it: adding c to a, c, c gives middle 1, then 2, and the
    // insertion at row 3.
    if (path_before(path, item(middle)->text()))
      high = middle;
    else
      low = middle + 1;
  }
  insertItem(low, path);
}

std::vector<std::string> FileList::paths() const {
  std::vector<std::string> result;
  result.reserve(static_cast<std::size_t>(count()));
  for (int i = 0; i < count(); ++i)
    result.push_back(QFile::encodeName(item(i)->text()).toStdString());
  return result;
}

bool FileList::has_selection() const { return !selectedItems().isEmpty(); }

QString FileList::selected_path() const {
  const QList<QListWidgetItem*> selected = selectedItems();
  return selected.size() == 1 ? selected.first()->text() : QString();
}

// As in a list box, no entry is selected after the deletion.
void FileList::remove_selected() {
  // Deleting an item also takes it out of its list; selectedItems() returned a separate list of
  // pointers, so the loop is not disturbed.
  qDeleteAll(selectedItems());
  clearSelection();
}
