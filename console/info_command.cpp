// kelmux info: decides the kind of one file (its first bytes, else its
// extension, else an option) and prints the kind's report after the file name.
// The file is opened once for both, so a pipe or FIFO serves as well.
#include <cstdio>
#include <string>

#include "console/commands.h"
#include "engine/error_text.h"
#include "engine/info/file_kind.h"
#include "engine/info/file_report.h"
#include "engine/info/report_text.h"
#include "engine/progress_sink.h"

namespace {

// The input name line on standard output, written once: before the work for
// the kinds that scan the whole file, after it for the others.
class NameLine {
public:
  explicit NameLine(const std::string& name) : name_(name) {}
  void write() {
    if (written_)
      return;
    std::fputs(name_.c_str(), stdout);
    std::fputs("\n", stdout);
    written_ = true;
  }

private:
  const std::string& name_;
  bool written_ = false;
};

// Each kind option overrides the kind; the last one wins.
FileKind apply_kind_options(const std::vector<std::string>& options, FileKind kind) {
  for (const std::string& option : options)
    if (FileKind named = file_kind_of_option(option); named != FILE_KIND_UNKNOWN)
      kind = named;
  return kind;
}

} // namespace

int info_command(const ConsoleSettings& settings) {
  if (settings.targets.size() != 1) {
    show_error("need a target file name");
    return kExitFailure;
  }
  const std::string& input = settings.targets[0];
  EngineFile* opened = nullptr;
  EngineResult result = open_read(input.c_str(), &opened);
  EngineFilePtr file(opened);
  FileKind kind = FILE_KIND_UNKNOWN;
  if (result == 0)
    result = detect_open_file_kind(file.get(), &kind);
  if (result < 0) {
    report_result(result);
    return kExitFailure;
  }
  if (kind == FILE_KIND_UNKNOWN)
    kind = file_kind_of_extension(input.c_str());
  kind = apply_kind_options(settings.options, kind);
  if (kind == FILE_KIND_UNKNOWN) {
    show_error("unknown file type");
    return kExitFailure;
  }
  print_message(file_kind_caption(kind));
  NameLine name(input);
  char text[kReportBufferSize] = {};
  result = file_info_report(kind, file.release(), text,
                            {[](void* line) { static_cast<NameLine*>(line)->write(); }, &name});
  if (result < 0) {
    report_file_result(input.c_str(), result);
    return kExitFailure;
  }
  name.write();
  std::fputs(text, stdout);
  return kExitSuccess;
}
