// kelmux convert: turns an MPEG video stream, or the video stream of a ZMS
// program stream, into a DUV file.
#include <string>

#include "console/commands.h"
#include "engine/error_text.h"
#include "engine/output_path.h"
#include "engine/progress_sink.h"
#include "engine/video/duv_convert.h"
#include "engine/video/duv_convert_file.h"

namespace {

// The kind of input and, for a program stream, which video stream.
struct ConvertInput {
  bool program_stream = false;
  int video_stream = kAnyVideoStream;
};

bool is_program_stream_name(const std::string& path) {
  const char* extension = file_extension(path.c_str());
  return equal_ignoring_case(extension, "zms") || equal_ignoring_case(extension, "mpg");
}

// Applies the options in order; false (reported) on a bad stream number.
bool read_input_options(const ConsoleSettings& settings, ConvertInput* input) {
  for (const std::string& option : settings.options) {
    if (option == "video") {
      input->program_stream = false;
    } else if (option == "zms") {
      input->program_stream = true;
      input->video_stream = kAnyVideoStream;
    } else if (option.starts_with("zms:")) {
      std::uint32_t number = 0;
      if (!read_option_number(option, &number) || number > 15) {
        show_error("invalid option (video stream no)");
        return false;
      }
      input->video_stream = static_cast<int>(number);
    }
  }
  return true;
}

} // namespace

int convert_command(const ConsoleSettings& settings) {
  print_message("convert DUV streaming (duv) file");
  if (settings.targets.empty()) {
    show_error("need a target file name");
    return kExitFailure;
  }
  const std::string& input_name = settings.targets[0];
  ConvertInput input;
  input.program_stream = is_program_stream_name(input_name);
  if (!read_input_options(settings, &input))
    return kExitFailure;
  std::string path;
  EngineResult r = command_output_path(settings, ".duv", path);
  if (r < 0) {
    report_file_result(path.c_str(), r);
    return kExitFailure;
  }
  const DuvConvertRequest request{input_name.c_str(), input.program_stream, input.video_stream,
                                  path.c_str(), settings.overwrite};
  return duv_convert_file(request) < 0 ? kExitFailure : kExitSuccess;
}
