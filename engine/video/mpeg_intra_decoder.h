// Decoding an intra-only MPEG-1 or MPEG-2 video elementary stream into
// pictures. The MPEG-to-DUV transcoder turns each picture into a DUV frame
// (its codes copied bit for bit, its slices joined) and the DUV decoder
// reconstructs that frame with the stream's intra quantiser matrix, so every
// stage has one implementation. The stream is pulled from a byte source in
// chunks: memory stays a chunk and a frame whatever the stream's length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/byte_queue.h"
#include "engine/record.h"
#include "engine/result.h"
#include "engine/video/duv_decoder.h"
#include "engine/video/mpeg_video_check.h"
#include "engine/video/start_code_matcher.h"

struct DuvTranscoder;

// From which picture on an intra quantiser matrix applies: each sequence
// header sets one (its own or the default), a quant matrix extension may.
struct IntraMatrixChange {
  std::uint32_t first_picture;
  bool after_sequence_header; // else after an extension start code
  std::uint32_t width;        // the sequence header's picture size
  std::uint32_t height;
  std::uint8_t matrix[64]; // raster order
};

struct MpegIntraDecoder {
  DuvByteSource input; // the MPEG video elementary stream
  void* input_user;
  DuvTranscoder* transcoder;
  DuvDecoderPtr frames;            // decodes the transcoder's frames
  std::vector<std::uint8_t> chunk; // input being fed
  ByteQueue body;                  // transcoded bytes not yet taken by frames
  int input_ended;                 // the input is read to its end and the transcoder finished
  // A stream that ends inside a picture: the failure and its cause, given
  // out after the bytes of the pictures before it.
  EngineResult end_result;
  std::string end_cause;
  // The matrices from the picture being decoded on, oldest first.
  std::vector<IntraMatrixChange> matrices;
  StartCodeMatcher codes; // over the input fed
  // From the first sequence (shape_known once its first picture began).
  int shape_known;
  std::uint32_t width;
  std::uint32_t height;
  int chroma_422;
  RateFraction frame_rate; // {0, 0} for a frame_rate_code without a rate
};

// Reads the stream up to its first picture and takes its size, chroma
// format and frame rate. A later sequence of another picture size ends
// decoding with ERR_INVALID_VIDEO_STREAM after a line naming the picture. The transcoder's codes
// for a stream it refuses (ERR_VIDEO_NOT_COMPLIANT for any picture but an I-picture,
// ERR_INVALID_VIDEO_STREAM for a bad or missing sequence header), the
// source's codes for reading.
EngineResult mpeg_intra_decoder_open(DuvByteSource input, void* user, MpegIntraDecoder** out);
// The next picture in stream order (intra-only streams show their pictures
// in that order); RESULT_END_OF_FILE after the last one. A stream that ends
// without sequence end code ends after its last picture when that is whole;
// one that ends inside a picture gives the pictures before it, then
// ERR_INVALID_DATA_FILE with the cause noted ("the input ends inside
// picture N", counted from 1).
EngineResult mpeg_intra_decoder_read_frame(MpegIntraDecoder* decoder, DuvPicture* picture);
// Passes over the next count pictures without reconstructing them: those
// not yet transcoded are not read beyond their headers. Results as
// read_frame (RESULT_END_OF_FILE when the stream ends first).
EngineResult mpeg_intra_decoder_skip_frames(MpegIntraDecoder* decoder, std::uint32_t count);
// Frees the decoder; null is allowed (the input is the caller's).
void mpeg_intra_decoder_destroy(MpegIntraDecoder* decoder);

using MpegIntraDecoderPtr = RecordPtr<MpegIntraDecoder, mpeg_intra_decoder_destroy>;
