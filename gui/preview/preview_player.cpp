/*
 * Reads pictures from a source that only moves forward and turns the wanted one into an image.
 * open takes size, rate and count, then shows picture 0 through seek; seek skips ahead, or has
 * reopen start the source again for a move back. next_ has to match the source's place, as seek
 * chooses between the two by it.
 */
#include "gui/preview/preview_player.h"

#include <QFile>

#include <algorithm>
#include <vector>

#include "engine/video/duv_picture_rgb.h"

QImage picture_image(const DuvPicture& picture) {
  const std::vector<std::uint8_t> rgb = picture_to_rgb(picture);
  // The line length is passed because QImage otherwise expects lines padded to four bytes: 18
  // bytes at width 6 would be taken as 20.
  const QImage image(rgb.data(), static_cast<int>(picture.width), static_cast<int>(picture.height),
                     static_cast<int>(picture.width) * 3, QImage::Format_RGB888);
  return image.copy(); // owns its bytes once rgb goes
}

EngineResult PreviewPlayer::reopen() {
  source_.reset();
  next_ = 0;
  VideoSource* opened = nullptr;
  const EngineResult r = video_source_open(QFile::encodeName(path_).constData(), stream_,
                                           VIDEO_CHROMA_FIND_OUT, &opened);
  source_.reset(opened);
  if (r < 0)
    source_.reset();
  return r;
}

EngineResult PreviewPlayer::open(const QString& path, std::int32_t video_stream) {
  path_ = path;
  stream_ = video_stream;
  // No picture is shown yet, so seek(0) below does not return early as already there.
  current_ = -1;
  image_ = QImage();
  EngineResult r = reopen();
  if (r < 0)
    return r;
  width_ = source_->width;
  height_ = source_->height;
  rate_ = source_->frame_rate;
  std::int64_t count = source_->frame_count;
  if (count < 0 && (r = video_source_count_pictures(QFile::encodeName(path_).constData(), stream_,
                                                    &count)) < 0) {
    source_.reset();
    return r;
  }
  count_ = static_cast<int>(std::min<std::int64_t>(count, INT32_MAX));
  if (count_ == 0) {
    source_.reset();
    return RESULT_END_OF_FILE;
  }
  r = seek(0);
  if (r < 0)
    source_.reset();
  return r;
}

double PreviewPlayer::frame_rate() const {
  if (rate_.numerator == 0 || rate_.denominator == 0)
    return 25.0;
  return static_cast<double>(rate_.numerator) / rate_.denominator;
}

EngineResult PreviewPlayer::seek(int k) {
  if (source_ == nullptr)
    return RESULT_END_OF_FILE;
  k = std::clamp(k, 0, count_ - 1);
  if (k == current_)
    return 0;
  EngineResult r = 0;
  // After picture 10, next_ is 11: a move to 9 opens the input again and skips 9 pictures, a move
  // to 14 skips 3.
  if (k < next_ && (r = reopen()) < 0)
    return r;
  std::uint32_t passed = 0;
  if (next_ < k) {
    r = video_source_skip(source_.get(), static_cast<std::uint32_t>(k - next_), &passed);
    // Counts what was really passed, which may be fewer than asked when the skip fails.
    next_ += static_cast<int>(passed);
  }
  if (r == 0)
    r = video_source_read(source_.get(), &picture_);
  ++next_;
  if (r != 0) {
    // Greater than any k the clamp lets through, so the test against next_ holds.
    next_ = count_ + 1; // the place is lost: the next move opens the input again
    return r < 0 ? r : ERR_INVALID_DATA_FILE;
  }
  current_ = k;
  image_ = picture_image(picture_);
  return 0;
}
