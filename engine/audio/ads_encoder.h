// The ADS encode job: one WAV, AIFF or raw PCM input into one ADS file with
// a 16-bit PCM or 4-bit ADPCM body. Calling order: ads_encoder_create, one
// attach operation, optional changes of the sample fields, interleave size
// and loop addresses, ads_encoder_run, ads_encoder_release (always, once
// the job exists).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/audio/ads_file.h"
#include "engine/audio/pcm_input.h"
#include "engine/engine_file.h"
#include "engine/result.h"

// The ADS file being written; the header fields are filled when the job has run.
struct AdsWriter {
  EngineFile* file;
  AdsHeader header; // body_size counts the body bytes written so far
};

struct AdsEncoder {
  AdsWriter* writer;
  AudioInputKind input_kind;
  AudioSource* input; // the attached input (the whole file for raw input)
  int adpcm;          // ADPCM body, else 16-bit PCM
  PcmSampleFormat sample;
  std::uint32_t interleave_size; // bytes per channel per unit
  std::uint32_t loop_start;
  std::uint32_t loop_end;
  std::uint64_t input_size;             // bytes of input sample data
  int completed;                        // the run succeeded: release puts the output in place
  std::vector<std::uint8_t> wide_input; // wide samples read, before they are narrowed
};

inline constexpr std::uint32_t kAdsAdpcmInterleave = 32;
inline constexpr std::uint32_t kAdsPcmInterleave = 512;

// Creates the job and its output: open_output with the overwrite flag (a
// temporary file beside the name until the job is released after a run that
// succeeded), then 40 zero bytes where the header goes. Defaults: 16-bit little-endian signed
// stereo, rate 0, interleave 32 (ADPCM) or 512 (PCM), no loop addresses.
// On failure no job is returned.
EngineResult ads_encoder_create(const char* output_path, int overwrite, int adpcm,
                                AdsEncoder** encoder);

// Open the input and fill the sample description from its header (WAV:
// 8-bit data is unsigned; AIFF: signed, big endian unless 'sowt'; samples of
// 17 to 32 bits and float samples are wide; raw: the defaults, the whole
// file as data). A header of more than two channels, or of samples that are
// not read, is refused with ERR_INVALID_AUDIO_FORMAT and a cause naming what
// it holds. Whatever they opened stays with the job, also on failure.
EngineResult ads_encoder_attach_wave(AdsEncoder* encoder, const char* path);
EngineResult ads_encoder_attach_aiff(AdsEncoder* encoder, const char* path);
EngineResult ads_encoder_attach_raw(AdsEncoder* encoder, const char* path);

// The front ends' check before the output is created: the header of a WAV
// or AIFF input is read and refused as the attach operation would refuse it
// (raw input: nothing to check), so a refused input leaves no output.
EngineResult ads_encoder_check_input(AudioInputKind kind, const char* path);

// The attach operation of the kind.
EngineResult ads_encoder_attach(AdsEncoder* encoder, AudioInputKind kind, const char* path);

// Up to count bytes of the input's sample data (wide samples narrowed to
// 16 bits: count and *got are then bytes of 16-bit samples); RESULT_END_OF_FILE
// when none came.
EngineResult ads_encoder_read_input(AdsEncoder* encoder, void* buffer, std::size_t count,
                                    std::size_t* got);
// Back to the first sample of the input.
EngineResult ads_encoder_rewind_input(AdsEncoder* encoder);

// Encodes the whole input into the body. ERR_INVALID_PARAMETER at once
// (header fields left zero) without input or with a sample rate, interleave
// size or input size of 0, or when the body would not fit the header's
// 32-bit body size; otherwise the header fields are set whatever the body's
// outcome. ADPCM runs one pass per channel into a temporary file
// (removed on every way out), then interleaves.
EngineResult ads_encoder_run(AdsEncoder* encoder);

// The largest body the 32-bit body size of the ADS header can count.
inline constexpr std::uint64_t kAdsMaxBodySize = 0xFFFFFFFF;
// The bytes of body that running the job as it stands would write, counted
// from the sample bytes the input really holds. ads_encoder_run refuses a
// job whose body would exceed kAdsMaxBodySize (ERR_INVALID_PARAMETER) before
// writing any of it.
EngineResult ads_encoder_body_size(AdsEncoder* encoder, std::uint64_t* size);
// The front ends' check before ads_encoder_run: true when the body would not
// fit, after reporting it on the input with the figures
// ("input too large for an ADS file: ..."). A failure to measure is left to
// the run.
bool ads_encoder_body_too_large(AdsEncoder* encoder, const char* input);

// Closes the input and frees the job; null is allowed. After a run that
// succeeded it writes the header from the writer's fields and puts the
// output in place of its name (the first failure of that is returned);
// otherwise the output is removed and the name left as it stood.
EngineResult ads_encoder_release(AdsEncoder* encoder);
// Runs the job and releases it: the run's failure, else the release's (the
// header written last counts when all else went well).
EngineResult ads_encoder_run_and_release(AdsEncoder* encoder);
