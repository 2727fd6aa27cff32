// Files dropped from the desktop onto a page: the local files among the
// dropped URLs, in the order given. Folders and remote URLs are left out.
#pragma once

#include <QStringList>

class QMimeData;

QStringList dropped_files(const QMimeData* data);
