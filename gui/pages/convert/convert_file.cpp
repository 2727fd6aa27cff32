#include "gui/pages/convert/convert_file.h"

#include "engine/progress_sink.h"
#include "engine/video/duv_convert.h"
#include "engine/video/duv_convert_file.h"
#include "gui/pages/list/entry_files.h"

bool convert_file(const std::string& input, ConvertInputKind kind, int overwrite) {
  print_message("convert DUV streaming (duv) file");
  std::string output;
  if (EngineResult r = entry_output_path(input, kDuvExtension, output); r < 0)
    return file_failed(output, r);
  const DuvConvertRequest request{input.c_str(), kind == ConvertInputKind::zms, kAnyVideoStream,
                                  output.c_str(), overwrite};
  return duv_convert_file(request) >= 0;
}
