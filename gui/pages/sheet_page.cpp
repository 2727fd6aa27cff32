/*
 * Lets files dragged from the desktop into a page. A drag is accepted only if it holds files and
 * no batch runs, and dropEvent hands the files on through files_dropped.
 */
#include "gui/pages/sheet_page.h"

#include <QDragEnterEvent>
#include <QMimeData>

#include "gui/pages/file_drops.h"
#include "gui/progress/batch_hooks.h"

CSheetPage::CSheetPage(AppSettings& settings, const QString& object_name, QWidget* parent)
    : QWidget(parent), settings_(settings) {
  setObjectName(object_name);
}

void CSheetPage::dragEnterEvent(QDragEnterEvent* event) {
  if (!batch_running() && !dropped_files(event->mimeData()).isEmpty())
    event->acceptProposedAction();
}

void CSheetPage::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void CSheetPage::dropEvent(QDropEvent* event) {
  const QStringList files = dropped_files(event->mimeData());
  event->acceptProposedAction();
  // Tested again, for a batch may have started since the drag entered.
  if (!files.isEmpty() && !batch_running())
    files_dropped(files);
}
