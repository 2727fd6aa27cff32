/*
 * Asks for a file name and writes the text there in three steps, open, write and commit, where an
 * error skips the remaining steps and is shown to the user.
 */
#include "gui/text_file.h"

#include <QFileDialog>
#include <QStringList>

#include "engine/engine_file.h"
#include "gui/message_box.h"

bool save_text_as(QWidget* parent, const QString& text) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  dialog.setNameFilters({QStringLiteral("Text File (*.txt)"), QStringLiteral("All File (*)")});
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return false;
  return write_text_file(parent, dialog.selectedFiles().constFirst(), text);
}

bool write_text_file(QWidget* parent, const QString& path, const QString& text) {
  // The file's name is in the local 8-bit encoding, its contents in UTF-8.
  const QByteArray name = path.toLocal8Bit();
  const QByteArray bytes = text.toUtf8();
  EngineFile* opened = nullptr;
  EngineResult r = open_output(name.constData(), 1, &opened);
  EngineFilePtr file(opened);
  if (r == 0)
    r = file_write_all(file.get(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
  // release() hands the handle over to file_commit; after an earlier failure, file keeps it.
  if (r == 0)
    r = file_commit(file.release());
  if (r >= 0)
    return true;
  show_file_failure(parent, path, r);
  return false;
}
