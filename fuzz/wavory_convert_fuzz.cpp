// Converting what detection accepts into every output type Wavory writes,
// with output options a user could set: the four bytes before the file
// choose the type, rate, channels, interleave and the LOM version and ADPCM
// flags. A conversion that succeeds must leave a file that Wavory's own
// reader takes back as written: the same type and layout, read to its end
// without a failure, and for PCM every byte the writer counted.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_scratch_folder.h"
#include "fuzz/wavory_fuzz_input.h"
#include "player/formats/conversion.h"
#include "player/formats/input_reader.h"

namespace {

struct OutputType {
  FormatKind format;
  const char* name;
};

constexpr OutputType kOutputTypes[] = {
    {FormatKind::WavPcm, "out.wav"}, {FormatKind::LomAdpcm, "out.lom"},
    {FormatKind::WukPcm, "out.wuk"}, {FormatKind::WukAdpcm, "out.wuk"},
    {FormatKind::RawPcm, "out.raw"}, {FormatKind::RawAdpcm, "out.raw"},
};
constexpr std::size_t kOutputTypeCount = sizeof kOutputTypes / sizeof kOutputTypes[0];

// The options the four bytes choose, within the ranges of the window's fields.
void set_output(AudioSession& session, const std::string& folder_file, const OutputType& type,
                const std::uint8_t* options) {
  FileParams out = session.input;
  out.path = folder_file;
  out.title = folder_file.substr(folder_file.rfind('/') + 1);
  out.format = type.format;
  out.sample_rate = 11025 + (options[1] | (options[2] << 8)) % (48000 - 11025 + 1);
  // The options window refuses a stereo LOM file.
  out.channels = type.format == FormatKind::LomAdpcm ? 1 : 1 + (options[0] >> 7);
  const std::uint32_t units = options[3] & 0x3F;
  out.interleave = (options[3] & 0x40) != 0 ? units * 16 : units * 2;
  session.output = out;
  session.settings.lom_version = options[2];
  session.settings.extended_flags = options[0] & 1;
}

// Wavory's reader on the output, with the layout a user gives a RAW file.
void read_back(const FileParams& written, std::uint64_t pcm_written) {
  AudioSession session;
  // A conversion of a few samples may leave none (the rate conversion's
  // first output sample lies past them): such a file holds no sound, which
  // the reader refuses.
  if (detect_input_file(session, written.path, written.title) != (written.data_length != 0))
    std::abort();
  if (written.data_length == 0)
    return;
  FileParams& in = session.input;
  if (in.format == FormatKind::RawPcm || in.format == FormatKind::RawAdpcm) {
    // A headerless file is read from its start, whatever detection guessed.
    in.format = written.format;
    in.data_offset = in.header_skip = 0;
    in.data_length = in.file_size;
    in.channels = written.channels;
    in.interleave = written.interleave;
    in.sample_rate = written.sample_rate;
  }
  // A mono stream has no interleave; WAV files keep none.
  const bool interleaved = written.channels == 2 && written.format != FormatKind::WavPcm;
  if (in.format != written.format || in.channels != written.channels ||
      in.sample_rate != written.sample_rate || (interleaved && in.interleave != written.interleave))
    std::abort();
  if (!input_open(session))
    std::abort();
  std::vector<std::uint8_t> buffer(4096);
  std::uint64_t read = 0;
  while (!input_at_end(session) && !input_failed(session))
    read += input_read(session, buffer.data(), buffer.size());
  if (input_failed(session) || (!format_is_adpcm(written.format) && read != pcm_written))
    std::abort();
  input_close(session);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzScratchFolder folder("wavory-out");
  constexpr std::size_t kOptionBytes = 4;
  if (size <= kOptionBytes)
    return 0;
  AudioSession session;
  if (!fuzz_detect(session, data + kOptionBytes, size - kOptionBytes))
    return 0;
  if (!session.streams.entries.empty() && !select_stream(session, data[1] % 4))
    return 0;
  const OutputType& type = kOutputTypes[data[0] % kOutputTypeCount];
  set_output(session, folder.file(type.name), type, data);
  if (!convert_file(session))
    return 0;
  read_back(session.output, session.output.data_length);
  return 0;
}
