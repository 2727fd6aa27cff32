#include "engine/video/duv_transcoder.h"

#include <cstdio>

#include "engine/failure_note.h"
#include "engine/record.h"
#include "engine/video/duv_slice_transcode.h"
#include "engine/video/duv_transcoder_record.h"

namespace {

enum class Step { go_on, suspended };

// Moves to next when the parser completed.
Step next_when_complete(DuvTranscoder* t, ParseOutcome outcome, SequenceState next) {
  if (outcome != kParseComplete)
    return Step::suspended;
  t->sequence = next;
  return Step::go_on;
}

// A sequence header sets both intra matrices: to the one it loads, else to
// the default.
void load_sequence_matrices(DuvTranscoder* t) {
  const MpegVideoState& v = t->mpeg.video;
  intra_matrices_default(&t->matrices);
  if (v.load_intra_quantiser_matrix != 0)
    for (int kind = 0; kind < 2; ++kind)
      intra_matrices_load(&t->matrices, kind, v.intra_quantiser_matrix);
}

// Clears what a quant matrix extension of an earlier picture loaded, so that
// only one among this picture's extensions counts.
void forget_quant_matrix_extension(MpegVideoState* v) {
  v->quant_load_intra = 0;
  v->quant_load_chroma_intra = 0;
}

// A quant matrix extension's intra matrix replaces both matrices; its
// chroma intra matrix then replaces the chrominance one.
void load_picture_matrices(DuvTranscoder* t) {
  const MpegVideoState& v = t->mpeg.video;
  if (v.quant_load_intra != 0)
    for (int kind = 0; kind < 2; ++kind)
      intra_matrices_load(&t->matrices, kind, v.intra_quantiser_matrix);
  if (v.quant_load_chroma_intra != 0)
    intra_matrices_load(&t->matrices, 1, v.chroma_intra_quantiser_matrix);
}

// The state an MPEG-1 stream moves to for the start code ahead.
SequenceState mpeg1_state_for(std::uint32_t code) {
  switch (code) {
  case kPictureStartCode:
    return kMpeg1PictureHeader;
  case kUserDataStartCode:
    return kMpeg1UserData;
  case kSequenceHeaderCode:
    return kMpeg1SequenceHeader;
  case kGroupStartCode:
    return kMpeg1GroupHeader;
  case kSequenceEndCode:
    return kSequenceEnd;
  default:
    return kMpeg1PictureData;
  }
}

Step sequence_step(DuvTranscoder* t) {
  MpegHeaderReader* m = &t->mpeg;
  ChunkBitReader* r = &m->bits;
  std::uint32_t code = 0;
  switch (t->sequence) {
  case kFindStart:
    return next_when_complete(t, chunk_reader_next_start_code(r), kSequenceHeader);
  case kSequenceHeader:
    if (parse_sequence_header(m) != kParseComplete)
      return Step::suspended;
    t->sequence_seen = true;
    load_sequence_matrices(t);
    t->sequence = kKindOfStream;
    return Step::go_on;
  case kKindOfStream:
    if (!peek_start_code(r, &code))
      return Step::suspended;
    m->video.mpeg1 = code == kExtensionStartCode ? 0 : 1;
    t->sequence = m->video.mpeg1 != 0 ? kMpeg1Defaults : kSequenceExtension;
    return Step::go_on;
  case kSequenceExtension:
    return next_when_complete(t, parse_sequence_extension(m), kSequenceExtensions);
  case kSequenceExtensions:
    return next_when_complete(t, parse_extension_and_user_data(m, 0), kPictureOrGroup);
  case kPictureOrGroup:
    if (!peek_start_code(r, &code))
      return Step::suspended;
    t->sequence = code == kGroupStartCode ? kGroupHeader : kPictureHeader;
    return Step::go_on;
  case kGroupHeader:
    return next_when_complete(t, parse_group_of_pictures_header(m), kGroupExtensions);
  case kGroupExtensions:
    return next_when_complete(t, parse_extension_and_user_data(m, 1), kPictureHeader);
  case kPictureHeader:
    t->picture_open = true;
    return next_when_complete(t, parse_picture_header(m), kPictureCoding);
  case kPictureCoding:
    if (parse_picture_coding_extension(m) != kParseComplete)
      return Step::suspended;
    forget_quant_matrix_extension(&m->video);
    t->sequence = kPictureExtensions;
    return Step::go_on;
  case kPictureExtensions:
    if (parse_extension_and_user_data(m, 2) != kParseComplete)
      return Step::suspended;
    load_picture_matrices(t);
    begin_frame(t);
    t->sequence = kPictureData;
    return Step::go_on;
  case kPictureData:
  case kMpeg1PictureData:
    if (!transcode_picture_data(t))
      return Step::suspended;
    t->picture_open = false;
    duv_writer_put_end_code(&t->writer, kDuvFrameEndCode);
    t->sequence = t->sequence == kPictureData ? kAfterPicture : kMpeg1Next;
    return Step::go_on;
  case kAfterPicture:
    if (!peek_start_code(r, &code))
      return Step::suspended;
    if (code == kPictureStartCode || code == kGroupStartCode)
      t->sequence = kPictureOrGroup;
    else
      t->sequence = code == kSequenceEndCode ? kEndOrMore : kRepeatedHeader;
    return Step::go_on;
  case kRepeatedHeader:
    if (parse_sequence_header(m) != kParseComplete)
      return Step::suspended;
    load_sequence_matrices(t);
    t->sequence = kRepeatedExtension;
    return Step::go_on;
  case kRepeatedExtension:
    return next_when_complete(t, parse_sequence_extension(m), kEndOrMore);
  case kEndOrMore:
    if (!peek_start_code(r, &code))
      return Step::suspended;
    t->sequence = code == kSequenceEndCode ? kSequenceEnd : kSequenceExtensions;
    return Step::go_on;
  case kSequenceEnd:
    if (!chunk_reader_read(r, 32, &code))
      return Step::suspended;
    duv_writer_put_end_code(&t->writer, kDuvSequenceEndCode);
    t->sequence_ended = true;
    t->sequence = kFindStart;
    return Step::go_on;
  case kMpeg1Defaults:
    set_mpeg1_defaults(&m->video);
    t->sequence = kMpeg1Next;
    return Step::go_on;
  case kMpeg1Next:
    if (!peek_start_code(r, &code))
      return Step::suspended;
    t->sequence = mpeg1_state_for(code);
    if (t->sequence == kMpeg1PictureData)
      begin_frame(t);
    return Step::go_on;
  case kMpeg1PictureHeader:
    t->picture_open = true;
    return next_when_complete(t, parse_picture_header(m), kMpeg1Next);
  case kMpeg1UserData:
    return next_when_complete(t, skip_user_data(m), kMpeg1Next);
  case kMpeg1SequenceHeader:
    if (parse_sequence_header(m) != kParseComplete)
      return Step::suspended;
    load_sequence_matrices(t);
    t->sequence = kMpeg1Next;
    return Step::go_on;
  case kMpeg1GroupHeader:
    return next_when_complete(t, parse_group_of_pictures_header(m), kMpeg1Next);
  }
  return Step::suspended;
}

// Whether the input left over is what follows the last sequence end code
// without a sequence header starting in it (padding, stray bytes): it is
// not part of the stream and is ignored.
bool only_bytes_after_the_end(const DuvTranscoder* t) {
  return t->sequence_ended &&
         (t->sequence == kFindStart ||
          (t->sequence == kSequenceHeader && t->mpeg.cursors.sequence_header.step == 0));
}

// Whether the input ended inside a sequence header: its code was read, not
// all of its fields.
bool sequence_header_cut_short(const DuvTranscoder* t) {
  return t->mpeg.cursors.sequence_header.step != 0;
}

// The address of a picture's last macroblock: an interlaced MPEG-2 sequence
// codes its frames in pairs of macroblock rows, its fields in half as many.
std::int32_t last_macroblock_address(const MpegVideoState& v) {
  std::uint32_t rows = v.vertical_size_value / 16;
  if (v.mpeg1 == 0 && v.progressive_sequence == 0)
    rows = (v.picture_structure == 3 ? 2 : 1) * ((v.vertical_size_value + 31) / 32);
  return macroblock_columns(v) * static_cast<std::int32_t>(rows) - 1;
}

// Whether a picture has begun (its start code was seen) and not ended.
bool inside_picture(const DuvTranscoder* t) {
  return t->picture_open || t->sequence == kPictureHeader || t->sequence == kMpeg1PictureHeader;
}

// Whether the slices of a picture are being read: the input may end there
// when the last slice reached the picture's last macroblock.
bool inside_picture_data(const DuvTranscoder* t) {
  return t->sequence == kPictureData || t->sequence == kMpeg1PictureData;
}

// The sequence end code, fed where a stream that ended without one stops.
constexpr std::uint8_t kSequenceEndBytes[] = {0x00, 0x00, 0x01, 0xB7};

// Refuses a stream that ends early with ERR_INVALID_DATA_FILE and a cause
// naming where it ends.
EngineResult cut_short(DuvTranscoder* t, bool in_picture, std::uint32_t pictures) {
  char cause[96];
  if (in_picture)
    std::snprintf(cause, sizeof cause, "the input ends inside picture %u", pictures + 1);
  else
    std::snprintf(cause, sizeof cause, "the input ends inside the headers after picture %u",
                  pictures);
  note_failure_cause(cause, ERR_INVALID_DATA_FILE);
  duv_writer_store_completed_bytes(&t->writer);
  return ERR_INVALID_DATA_FILE;
}

// A stream whose input ended without its sequence end code: finished as if
// the code followed when that completes the picture being read up to its
// last macroblock, or ends the sequence between pictures; else refused.
// (The last codes of a block can only be told apart with the bits after
// them, so the end code is fed and the outcome judged.)
EngineResult close_open_stream(DuvTranscoder* t) {
  const bool in_picture = inside_picture(t);
  const std::uint32_t pictures = t->pictures;
  if (sequence_header_cut_short(t) || (in_picture && !inside_picture_data(t)))
    return cut_short(t, in_picture, pictures);
  const EngineResult fed = duv_transcoder_feed(t, kSequenceEndBytes, sizeof kSequenceEndBytes);
  if (fed < 0 && fed != ERR_INVALID_VIDEO_STREAM && fed != ERR_VIDEO_NOT_COMPLIANT)
    return fed; // the sink's failure
  const bool ended =
      fed == 0 && t->sequence == kFindStart && !chunk_reader_holds_input(&t->mpeg.bits) &&
      t->pictures == pictures + (in_picture ? 1 : 0) &&
      (!in_picture || t->macroblock_address == last_macroblock_address(t->mpeg.video));
  return ended ? 0 : cut_short(t, in_picture, pictures);
}

} // namespace

EngineResult duv_transcoder_create(DuvSink sink, void* user, DuvTranscoder** out) {
  RecordPtr<DuvTranscoder, record_free<DuvTranscoder>> t(record_new<DuvTranscoder>());
  *out = nullptr;
  if (t == nullptr)
    return ERR_OUT_OF_MEMORY;
  if (const EngineResult r = chunk_reader_init(&t->mpeg.bits); r < 0)
    return r;
  t->writer.sink = sink;
  t->writer.sink_user = user;
  t->writer.errors = &t->mpeg.bits;
  *out = t.release();
  return 0;
}

EngineResult duv_transcoder_feed(DuvTranscoder* t, const std::uint8_t* bytes, std::uint32_t count) {
  if (t == nullptr || count == 0)
    return ERR_INVALID_PARAMETER;
  ChunkBitReader* r = &t->mpeg.bits;
  chunk_reader_begin(r, bytes, count);
  for (;;) {
    const Step step = sequence_step(t);
    if (r->result < 0)
      duv_writer_store_completed_bytes(&t->writer);
    if (step != Step::go_on || r->result != 0)
      return r->result;
  }
}

EngineResult duv_transcoder_finish(DuvTranscoder* t, DuvHeaderBytes* header) {
  if (t == nullptr)
    return ERR_INVALID_PARAMETER;
  ChunkBitReader* r = &t->mpeg.bits;
  if (r->result < 0)
    return r->result;
  if (!t->sequence_seen && !sequence_header_cut_short(t)) {
    note_failure_cause("no MPEG video sequence found", ERR_INVALID_VIDEO_STREAM);
    return ERR_INVALID_VIDEO_STREAM;
  }
  if (!only_bytes_after_the_end(t))
    if (const EngineResult closed = close_open_stream(t); closed < 0)
      return closed;
  duv_writer_flush(&t->writer);
  if (r->result < 0)
    return r->result;
  DuvHeader h{};
  h.size = static_cast<std::uint32_t>(t->writer.bits_written / 8 + kDuvSizeBias);
  h.width = static_cast<std::uint16_t>(t->mpeg.video.horizontal_size_value);
  h.height = static_cast<std::uint16_t>(t->mpeg.video.vertical_size_value);
  h.frame_count = t->pictures;
  *header = duv_header_pack(h);
  return 0;
}

EngineResult duv_transcoder_destroy(DuvTranscoder* t) {
  if (t == nullptr)
    return ERR_INVALID_PARAMETER;
  record_free(t);
  return 0;
}
