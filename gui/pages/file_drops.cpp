/*
 * Filters a drop down to local paths that are not folders; null data or no URLs gives an empty
 * list.
 */
#include "gui/pages/file_drops.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

QStringList dropped_files(const QMimeData* data) {
  QStringList files;
  if (data == nullptr || !data->hasUrls())
    return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && !QFileInfo(url.toLocalFile()).isDir())
      files << url.toLocalFile();
  return files;
}
