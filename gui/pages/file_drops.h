// Files dropped from the desktop onto a page: the local files among the
// dropped URLs, in the order given. Folders and remote URLs are left out;
// the page that takes them refuses what is no regular file.
#pragma once

#include <QStringList>

class QMimeData;

QStringList dropped_files(const QMimeData* data);
