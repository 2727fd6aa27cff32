// The pictures of a video input (a DUV file, an MPEG video elementary stream
// or one video stream of a movie) for the Preview window, apart from its
// widgets: the picture count and rate, the picture shown as an image, and
// moving to any picture. Intra-only streams seek exactly: a move backwards
// opens the input again and passes over the pictures before the one wanted
// without reconstructing them, so memory stays one picture whatever the
// input's length. An input whose header does not count its pictures (MPEG
// video) is counted from its picture start codes without decoding; a last
// picture the stream ends inside is counted, and moving to it fails with
// the decoder's account of the cut.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>

#include "engine/result.h"
#include "engine/video/video_source.h"

class PreviewPlayer {
public:
  // Opens the input and shows its first picture. 0, or the reader's error
  // (RESULT_END_OF_FILE for an input without pictures).
  EngineResult open(const QString& path, std::int32_t video_stream = 0);
  bool is_open() const { return source_ != nullptr; }

  int picture_count() const { return count_; }
  // Pictures per second; 25 when the input does not tell.
  double frame_rate() const;
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

  // The picture shown (from 0) and its image.
  int current() const { return current_; }
  const QImage& image() const { return image_; }

  // Shows picture k (kept within the input). 0, or the reader's error
  // (the picture shown stays as it was).
  EngineResult seek(int k);
  // Shows the picture delta pictures away.
  EngineResult step(int delta) { return seek(current_ + delta); }

private:
  EngineResult reopen();

  QString path_;
  std::int32_t stream_ = 0;
  VideoSourcePtr source_;
  DuvPicture picture_{};
  int count_ = 0;
  int next_ = 0; // the picture the source reads next
  int current_ = -1;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  RateFraction rate_{0, 0};
  QImage image_;
};

// The image of a decoded picture, as the Info page shows a DUV picture.
QImage picture_image(const DuvPicture& picture);
