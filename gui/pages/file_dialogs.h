// The file and folder choosers of the pages, opened without waiting on them:
// the choice comes to a callback once the user confirms; a cancelled dialog
// calls nothing. The pages keep their filters in the form
// "Name (*.a, *.b)|*.a;*.b|...||", which becomes Qt's "Name (*.a *.b)", one
// filter a line; "*.*" (every file) becomes "*", as names need no dot here.
#pragma once

#include <QStringList>

#include <functional>

class QWidget;

QStringList name_filters(const char* filter);

// One existing file, or several when several is set.
void choose_files(QWidget* parent, const char* filter, bool several,
                  std::function<void(const QStringList& paths)> chosen);
// A folder of the file system, starting at start.
void choose_folder(QWidget* parent, const QString& start,
                   std::function<void(const QString& folder)> chosen);
