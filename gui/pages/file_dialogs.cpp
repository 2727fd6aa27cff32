/*
 * Opens file and folder choosers that return at once and report through a callback. Both choosers
 * share open_dialog, which passes on a confirmed choice and disposes of the dialog; they add only
 * their own mode, filters or start folder.
 */
#include "gui/pages/file_dialogs.h"

#include <QFileDialog>

namespace {

// The name of a filter without the patterns it shows in parentheses.
QString filter_name(const QString& text) {
  // "Wave File (*.wav)" is cut at " (" to "Wave File"; a name without it is kept whole.
  const qsizetype open = text.indexOf(QLatin1String(" ("));
  return (open >= 0 ? text.left(open) : text).trimmed();
}

// Turns "*.aif;*.aiff" into "*.aif *.aiff", since Qt separates patterns by spaces.
QString qt_patterns(const QString& patterns) {
  QStringList result;
  for (const QString& pattern : patterns.split(u';', Qt::SkipEmptyParts))
    result << (pattern.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : pattern.trimmed());
  return result.join(u' ');
}

// A dialog that deletes itself once closed and reports what was chosen.
QFileDialog* open_dialog(QWidget* parent, QFileDialog::FileMode mode,
                         std::function<void(const QStringList&)> chosen) {
  auto* dialog = new QFileDialog(parent);
  dialog->setFileMode(mode);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                   [chosen = std::move(chosen)](const QStringList& paths) {
                     // Callers take paths.first(), which needs a list with at least one entry.
                     if (!paths.isEmpty())
                       chosen(paths);
                   });
  // finished comes after a cancel too, so the dialog is deleted either way.
  QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
  return dialog;
}

} // namespace

QStringList name_filters(const char* filter) {
  const QStringList parts = QString::fromLatin1(filter).split(u'|');
  QStringList result;
  // Names and patterns alternate. "Raw File (*.raw)|*.raw||" splits into four parts, the last two
  // empty: i = 0 gives "Raw File (*.raw)", and the empty name at i = 2 ends the loop.
  for (qsizetype i = 0; i + 1 < parts.size() && !parts[i].isEmpty(); i += 2)
    result << QStringLiteral("%1 (%2)").arg(filter_name(parts[i]), qt_patterns(parts[i + 1]));
  return result;
}

void choose_files(QWidget* parent, const char* filter, bool several,
                  std::function<void(const QStringList& paths)> chosen) {
  QFileDialog* dialog = open_dialog(
      parent, several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile, std::move(chosen));
  dialog->setNameFilters(name_filters(filter));
  dialog->open();
}

void choose_folder(QWidget* parent, const QString& start,
                   std::function<void(const QString& folder)> chosen) {
  QFileDialog* dialog = open_dialog(
      parent, QFileDialog::Directory,
      [chosen = std::move(chosen)](const QStringList& paths) { chosen(paths.first()); });
  dialog->setOption(QFileDialog::ShowDirsOnly);
  dialog->setDirectory(start);
  dialog->open();
}
