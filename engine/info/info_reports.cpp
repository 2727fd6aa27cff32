/*
 * Turns header records into aligned report lines, appended one at a time so that a full buffer
 * cuts the report short and does not fail it. The DUV report prints its fields as they stand. The
 * two sound reports first work out samples per channel, then share append_duration_and_rate for
 * the time and rate lines. ADS derives its byte rate from the body format, while WAV and AIFF show
 * the one in their record.
 */
#include "engine/info/info_reports.h"

#include "engine/info/report_text.h"

namespace {

// How an ADS body format turns bytes into samples: block_samples samples per
// block_bytes bytes of one channel.
struct AdsFormatShape {
  std::uint32_t format;
  const char* text;
  std::uint32_t block_bytes;
  std::uint32_t block_samples;
};
const AdsFormatShape kAdsFormats[] = {
    {ADS_FORMAT_PCM_BIG_ENDIAN, "16bit PCM big endian", 2, 1},
    {ADS_FORMAT_PCM, "16bit PCM little endian", 2, 1},
    {ADS_FORMAT_ADPCM, "4bit ADPCM", 32, 56},
};
// One byte per sample keeps both block sizes above zero, so the divisions in ads_info_report stay
// defined for a format not in the table.
const AdsFormatShape kUnknownAdsFormat{0, "unknown", 1, 1};

// The result refers to a constant with static lifetime, so callers may keep the reference.
const AdsFormatShape& ads_format_shape(std::uint32_t format) {
  for (const AdsFormatShape& shape : kAdsFormats)
    if (shape.format == format)
      return shape;
  return kUnknownAdsFormat;
}

std::uint32_t divide_or_zero(std::uint32_t value, std::uint32_t divisor) {
  return divisor != 0 ? value / divisor : 0;
}

// "duration" and "bit rate" lines shared by the sound reports; label is the
// line's start up to its colon.
void append_duration_and_rate(char* text, std::size_t limit, const char* duration_label,
                              const char* rate_label, std::uint32_t samples_per_channel,
                              std::uint32_t sampling_rate, std::uint32_t bytes_per_second) {
  std::uint32_t seconds = 0;
  std::uint32_t hundredths = 0;
  // A sampling rate of 0 leaves both parts 0, and the duration shows as 0.00.
  split_hundredths(samples_per_channel, sampling_rate, &seconds, &hundredths);
  // The hundredths are padded to two digits, so 1 second and 5 hundredths reads 1.05 and not 1.5.
  report_append_line(text, limit, "%s: %7u.%02u (sec)\n", duration_label, seconds, hundredths);
  // Formed in 64 bits: the product passes 32 bits above 536,870,911 bytes
  // per second, the quotient never does.
  const auto kbit_per_second =
      static_cast<std::uint32_t>(std::uint64_t{bytes_per_second} * 8 / 1000);
  report_append_line(text, limit, "%s: %10u (byte/sec) %5u (kbit/sec)\n", rate_label,
                     bytes_per_second, kbit_per_second);
}

} // namespace

void ads_info_report(const AdsFileInfo& info, char* text, std::size_t limit) {
  const AdsFormatShape& shape = ads_format_shape(info.format);
  // Samples of all channels together. Whole blocks are counted first, so a partial block at the
  // end adds nothing: an ADPCM body of 96,010 bytes has 3,000 blocks of 32 bytes, or 168,000
  // samples.
  const std::uint32_t samples = info.body_size / shape.block_bytes * shape.block_samples;
  // Bytes per second of one channel. The multiplication comes first because 32 / 56 alone would be
  // 0 in integers: ADPCM at 48,000 Hz gives 1,536,000 / 56 = 27,428.
  const std::uint32_t unit_rate = info.sampling_rate * shape.block_bytes / shape.block_samples;
  report_append_line(text, limit, "data type             : %s\n", shape.text);
  report_append_line(text, limit, "sampling rate         : %10u (Hz)\n", info.sampling_rate);
  report_append_line(text, limit, "num of channels       : %10u (channel)\n", info.channels);
  report_append_line(text, limit, "interleave size       : %10u (byte)\n", info.interleave_size);
  report_append_line(text, limit, "sample size           : %10u (byte)\n", info.body_size);
  // The sample count covers all channels and is divided by them, while the rate is for one and is
  // multiplied. With two channels at 48,000 Hz, 168,000 samples are 84,000 each, or 1.75 seconds,
  // and 27,428 becomes 54,856 bytes per second, shown as 438 kbit.
  append_duration_and_rate(text, limit, "duration              ", "bit rate              ",
                           divide_or_zero(samples, info.channels), info.sampling_rate,
                           unit_rate * info.channels);
  // Start and end are tested separately, so either line can appear without the other.
  if (info.loop_start != kAdsNoLoop)
    report_append_line(text, limit, "loop start block addr.: %10u\n", info.loop_start);
  if (info.loop_end != kAdsNoLoop)
    report_append_line(text, limit, "loop end block addr.  : %10u\n", info.loop_end);
}

void duv_info_report(const DuvFileInfo& info, char* text, std::size_t limit) {
  report_append_line(text, limit, "data size     : %10u (byte)\n", info.size);
  report_append_line(text, limit, "width         : %10u (pixel)\n", info.width);
  report_append_line(text, limit, "height        : %10u (pixel)\n", info.height);
  report_append_line(text, limit, "num of frames : %10u (frame)\n", info.frame_count);
}

void pcm_info_report(const PcmFormatRecord& record, std::uint32_t data_size, char* text,
                     std::size_t limit) {
  // Divides by the bytes of a sample, then by the channels: 1,764,000 bytes of 16-bit stereo are
  // 882,000 samples, 441,000 per channel, which lasts 10.00 seconds at 44,100 Hz. A width below 8
  // bits makes the first divisor 0 and the result 0.
  const std::uint32_t samples_per_channel =
      divide_or_zero(divide_or_zero(data_size, record.bits_per_sample / 8u), record.channels);
  // Any tag but 1 shows as Unknown, and the remaining lines are still written.
  report_append_line(text, limit, "format          : %s\n",
                     record.format_tag == 1 ? "PCM" : "Unknown");
  report_append_line(text, limit, "bits per sample : %10u (bit)\n",
                     unsigned{record.bits_per_sample});
  report_append_line(text, limit, "sampling rate   : %10u (Hz)\n", record.sample_rate);
  report_append_line(text, limit, "num of channels : %10u (channel)\n", unsigned{record.channels});
  report_append_line(text, limit, "sample size     : %10u (byte)\n", data_size);
  append_duration_and_rate(text, limit, "duration        ", "bit rate        ", samples_per_channel,
                           record.sample_rate, record.byte_rate);
}
