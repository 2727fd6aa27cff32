// kelmux encode: one WAV, AIFF or raw PCM file into an ADS file. Every option
// value is checked before the output is created, so a bad one leaves any
// existing output untouched.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "console/commands.h"
#include "engine/audio/ads_encode_file.h"
#include "engine/error_text.h"
#include "engine/output_path.h"
#include "engine/progress_sink.h"

namespace {

struct FlagOption {
  const char* name;
  int PcmSampleFormat::*field;
  int value;
};

constexpr FlagOption kFlagOptions[] = {
    {"8", &PcmSampleFormat::eight_bit, 1},         {"16", &PcmSampleFormat::eight_bit, 0},
    {"le", &PcmSampleFormat::big_endian, 0},       {"be", &PcmSampleFormat::big_endian, 1},
    {"st", &PcmSampleFormat::stereo, 1},           {"mn", &PcmSampleFormat::stereo, 0},
    {"sn", &PcmSampleFormat::unsigned_samples, 0}, {"us", &PcmSampleFormat::unsigned_samples, 1},
};

bool any_number(std::uint32_t) { return true; }

bool interleave_allowed(std::uint32_t size) {
  for (std::uint32_t allowed : {16u, 32u, 64u, 128u, 256u, 512u, 1024u})
    if (size == allowed)
      return true;
  return false;
}

struct NumberOption {
  const char* prefix;
  bool (*valid)(std::uint32_t value);
  void (*apply)(AdsEncoder* encoder, std::uint32_t value);
};

const NumberOption kNumberOptions[] = {
    {"sr:", any_number, [](AdsEncoder* e, std::uint32_t v) { e->sample.sample_rate = v; }},
    {"is:", interleave_allowed, [](AdsEncoder* e, std::uint32_t v) { e->interleave_size = v; }},
    {"sba:", any_number, [](AdsEncoder* e, std::uint32_t v) { e->loop_start = v; }},
    {"eba:", any_number, [](AdsEncoder* e, std::uint32_t v) { e->loop_end = v; }},
};

// One sample option, applied to the job after its input header was read:
// a flag option, or a number option with its value.
struct SampleEdit {
  const FlagOption* flag;
  const NumberOption* number;
  std::uint32_t value;
};

// Applies the edits (a std::vector<SampleEdit>) in order.
EngineResult apply_edits(const void* user, AdsEncoder* encoder) {
  for (const SampleEdit& edit : *static_cast<const std::vector<SampleEdit>*>(user)) {
    if (edit.flag == nullptr) {
      edit.number->apply(encoder, edit.value);
      continue;
    }
    encoder->sample.*(edit.flag->field) = edit.flag->value;
    // -8 and -16 state the sample size, so a wider one of the header no longer holds.
    if (edit.flag->field == &PcmSampleFormat::eight_bit)
      encoder->sample.wide_bytes = 0;
  }
  return 0;
}

// Turns the sample options into edits, in order. False on a value that
// cannot be read or is not allowed.
bool collect_edits(const std::vector<std::string>& options, std::vector<SampleEdit>* edits) {
  for (const std::string& option : options) {
    for (const FlagOption& flag : kFlagOptions)
      if (option == flag.name)
        edits->push_back({&flag, nullptr, 0});
    for (const NumberOption& number : kNumberOptions) {
      if (option.rfind(number.prefix, 0) != 0)
        continue;
      std::uint32_t value = 0;
      if (!read_option_number(option, &value) || !number.valid(value))
        return false;
      edits->push_back({nullptr, &number, value});
    }
  }
  return true;
}

// The input kind the last of -wave, -aiff, -raw asks for; else by the
// file's header, then its extension (a file of another kind is refused).
EngineResult input_kind(const std::string& input, const std::vector<std::string>& options,
                        AudioInputKind* kind) {
  bool chosen = false;
  for (const std::string& option : options) {
    for (const auto& [name, named] :
         {std::pair{"wave", AudioInputKind::Wave}, std::pair{"aiff", AudioInputKind::Aiff},
          std::pair{"raw", AudioInputKind::Raw}})
      if (option == name) {
        *kind = named;
        chosen = true;
      }
  }
  return chosen ? 0 : audio_input_kind_of_file(input.c_str(), kind);
}

bool has_option(const std::vector<std::string>& options, const char* name) {
  for (const std::string& option : options)
    if (option == name)
      return true;
  return false;
}

int fail_on(const std::string& name, EngineResult r) {
  report_file_result(name.c_str(), r);
  return kExitFailure;
}

} // namespace

int encode_command(const ConsoleSettings& settings) {
  print_message("encode HEK streaming (ads) file");
  if (settings.targets.empty()) {
    show_error("need a target file name");
    return kExitFailure;
  }
  const std::string& input = settings.targets[0];
  std::vector<SampleEdit> edits;
  if (!collect_edits(settings.options, &edits)) {
    show_error("invalid option value");
    return kExitFailure;
  }
  std::string output;
  EngineResult r = command_output_path(settings, ".ads", output);
  if (r < 0)
    return fail_on(output, r);
  AudioInputKind kind = AudioInputKind::Raw;
  if (r = input_kind(input, settings.options, &kind); r < 0)
    return fail_on(input, r);
  const AdsEncodeRequest request{input.c_str(),
                                 kind,
                                 output.c_str(),
                                 settings.overwrite,
                                 has_option(settings.options, "a"),
                                 apply_edits,
                                 &edits};
  return ads_encode_file(request) < 0 ? kExitFailure : kExitSuccess;
}
