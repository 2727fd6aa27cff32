// Everything Wavory holds for its one input and one output: the options,
// the input and output records, the stream list of the input, and the state
// of the open reader and writer. The program keeps one session; tests make
// as many as they like. Detection, reading, writing and conversion all take
// the session they work on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/codec/adpcm.h"
#include "player/formats/file_params.h"
#include "player/formats/file_reader.h"
#include "player/formats/file_writer.h"
#include "player/formats/wavory_settings.h"

// The open input (input_open .. input_close).
struct InputReader {
  FileReader file;
  bool chunked = false;
  std::vector<std::uint8_t> raw; // one chunk as stored
  std::vector<std::int16_t> pcm; // that chunk as 16-bit PCM, frame-interleaved
  std::size_t pcm_bytes = 0;     // bytes of pcm that count
  std::size_t delivered = 0;     // of those, bytes already delivered
  bool source_exhausted = false; // no more chunks to read
  bool at_end = false;           // everything delivered
  bool failed = false;           // a read failed (its message has been shown)
  AdpcmDecoderStates decoder{};
};

// The open output (output_open .. output_close).
struct OutputWriter {
  FileWriter file;
  std::uint32_t header_size = 0;
  std::vector<std::uint8_t> staging; // 16-bit PCM waiting to become one chunk
  std::size_t staged = 0;
  std::vector<std::uint8_t> chunk; // what one staging area becomes in the file
  AdpcmEncoderStates encoder{};
  int first_block_pending = 1;
  bool failed = false; // a write failed (its message has been shown)
};

struct AudioSession {
  WavorySettings settings; // the program keeps its options here (detection and writers read them)
  FileParams input;
  FileParams output; // bytes written after the header are its data_length
  StreamTable streams;
  InputReader reader;
  OutputWriter writer;
};
