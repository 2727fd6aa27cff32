// The file list of a list page (1012): several entries may be selected (the
// Delete key removes them), entries in
// alphabetical order of their paths whatever the order they came in, which is
// the order of processing. The same path may stand twice.
#pragma once

#include <QListWidget>

#include <string>
#include <vector>

class FileList : public QListWidget {
  Q_OBJECT

public:
  explicit FileList(QWidget* parent = nullptr);

  // Inserts the path at its place, after any equal entry.
  void add_path(const QString& path);
  // The entries from the top, as file system paths.
  std::vector<std::string> paths() const;
  // The one selected entry, or an empty text (none or several selected).
  QString selected_path() const;
  bool has_selection() const;
  int selected_count() const;
  void remove_selected();

protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// Alphabetical order of paths: letter case counts only between paths that are
// otherwise equal.
bool path_before(const QString& a, const QString& b);
