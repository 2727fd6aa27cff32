// The MPEG video checker: one pass over an MPEG-1 or MPEG-2 video elementary
// stream from start code to start code that counts pictures, reads the
// sequence figures, judges whether the console can play the stream and
// whether it can become a DUV stream, and optionally writes a picture index
// (offset, type and times of every picture) for the multiplexer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/engine_file.h"

// What a check found. All counts start at zero.
struct VideoCheckReport {
  std::uint64_t stream_size;       // bytes in the file
  std::uint32_t mpeg2;             // 1 once a sequence extension was met
  std::uint32_t sequence_headers;  // sequence header codes, the first included
  std::uint32_t frames;            // pictures
  std::uint32_t gops;              // group of pictures headers
  std::uint32_t picture_types[4];  // pictures of coding type I, P, B, D
  std::uint32_t profile_and_level; // of the last sequence extension
  std::uint32_t width;             // of the first sequence header
  std::uint32_t height;            // of the first sequence header
  std::uint32_t frame_rate_index;  // frame_rate_code - 1 (0 to 7)
  std::uint32_t bit_rate;          // bytes per second
  std::uint32_t vbv_buffer_size;   // bits
  double first_presentation_time;  // seconds; the smallest of all pictures
  // 1 when the file ends inside its last picture, which frames and the
  // I-picture count then leave out (the index keeps its record, for the
  // multiplexer carries its bytes): the stream cannot be converted.
  std::uint32_t last_picture_cut;
};

// The first presentation time before any picture was seen.
inline constexpr double kNoPresentationTime = 4294967295.0;
// bit_rate_value all ones (0x3FFFF) times 50: a stream that gives no rate.
inline constexpr std::uint32_t kUnknownBitRate = 13107150;

// One picture of a picture index file: 28 bytes, little-endian, in stream
// order: the offset in 8 bytes (videos may pass 4 GiB), the type in 4, the
// two times in 8 each.
struct PictureIndexRecord {
  std::uint64_t offset;     // of the picture start code 00 00 01 00 in the video file
  std::uint32_t type;       // picture_coding_type - 1: 0 I, 1 P, 2 B, 3 D
  double presentation_time; // seconds
  double decoding_time;     // seconds
};
inline constexpr std::size_t kPictureIndexRecordSize = 28;

// Frames per second of a frame rate index (0 to 7); 0.0 for any other index.
double mpeg_frame_rate(std::uint32_t index);
// A frame rate as a fraction.
struct RateFraction {
  std::uint32_t numerator;
  std::uint32_t denominator;
};
// The exact rate of a frame rate index (0 to 7, as 24000/1001 for 23.976);
// {0, 0} for any other index.
RateFraction mpeg_frame_rate_fraction(std::uint32_t index);
// The rate of an index when rate lies within 1 % of it, else rate rounded to
// a whole number; {0, 0} outside 0.5 to 1000.
RateFraction nearest_frame_rate(double rate);
// The report text of a frame rate index ("25.0", "29.97", ...); "" for any other.
const char* mpeg_frame_rate_text(std::uint32_t index);

// Scans the video file into *report; with index_path (may be null) also
// writes the picture index there, replacing any file of that name.
// 0 when the scan stopped at a sequence end code, RESULT_END_OF_FILE when the
// file ended without one, else the error (the report then holds what was
// counted so far). Progress goes through one "check mpeg video stream..." phase.
// A stream that could become a DUV stream and ends without its end code has
// its last picture read by the DUV transcoder, which tells whether it is
// whole (a file that cannot seek back keeps it counted).
EngineResult mpeg_video_check(const char* video_path, const char* index_path,
                              VideoCheckReport* report);
// The same over a video file already open at its start, which the check takes
// over and closes. It reads forward only: for a pipe the stream size is what
// was read.
EngineResult mpeg_video_check_file(EngineFile* video, const char* index_path,
                                   VideoCheckReport* report);

// True when the report's bit rate tells nothing: 0, or the all-ones
// bit_rate_value of a stream that gives no rate.
bool mpeg_video_bit_rate_unknown(const VideoCheckReport& report);
// The average rate of the checked stream in bytes per second: (stream size /
// frames, an integer division) x frame rate, truncated; 0 without frames.
std::uint32_t mpeg_video_average_bit_rate(const VideoCheckReport& report);

// The compliance verdicts of a finished check.
bool mpeg_video_qel_compliant(const VideoCheckReport& report);
bool mpeg_video_duv_compliant(const VideoCheckReport& report);

// Appends the report lines to the NUL-terminated text, which never grows
// beyond limit characters (the buffer holds limit + 1 bytes).
void mpeg_video_report(const VideoCheckReport& report, char* text, std::size_t limit);

// Lays a record out in its 24 file bytes and reads it back.
void picture_index_encode(const PictureIndexRecord& record,
                          std::uint8_t bytes[kPictureIndexRecordSize]);
PictureIndexRecord picture_index_decode(const std::uint8_t bytes[kPictureIndexRecordSize]);
// Reads the next record of an open index file: 0, RESULT_END_OF_FILE when no
// whole record is left, or a read error.
EngineResult picture_index_read(EngineFile* file, PictureIndexRecord* record);
