/*
 * Shows a DUV file's first picture, or text saying why there is none, in a box of fixed size. The
 * label starts hidden; show_first_picture fills and shows it, and clear_picture empties and hides
 * it again.
 */
#include "gui/pages/info/duv_picture_view.h"

#include <QFile>
#include <QImage>
#include <QPixmap>

#include "engine/result.h"
#include "gui/pages/info/duv_first_picture.h"

namespace {

// The room of the picture: a CIF picture shows whole.
constexpr int kBoxWidth = 352;
constexpr int kBoxHeight = 288;

QString no_picture_text(EngineResult r, const std::string& detail) {
  if (r == RESULT_END_OF_FILE)
    return QObject::tr("The file holds no picture.");
  QString text = QObject::tr("No picture: %1").arg(QString::fromLocal8Bit(result_message(r)));
  if (!detail.empty())
    text += QLatin1Char('\n') + QString::fromLocal8Bit(detail).trimmed();
  return text;
}

} // namespace

DuvPictureView::DuvPictureView(QWidget* parent) : QLabel(parent) {
  setObjectName("duvPicture");
  setAlignment(Qt::AlignCenter);
  setWordWrap(true);
  setFrameShape(QFrame::StyledPanel);
  setFixedSize(kBoxWidth, kBoxHeight);
  hide();
}

void DuvPictureView::show_first_picture(const QString& path) {
  RgbPicture picture;
  std::string detail;
  const EngineResult r =
      read_first_duv_picture(QFile::encodeName(path).constData(), &picture, &detail);
  if (r == 0) {
    // The rows are packed, so the stride is given: at width 350 a row has 1050 bytes, while QImage
    // would otherwise expect 1052, a multiple of four. The image only borrows picture.rgb.
    const QImage image(picture.rgb.data(), static_cast<int>(picture.width),
                       static_cast<int>(picture.height), static_cast<int>(picture.width) * 3,
                       QImage::Format_RGB888);
    QPixmap pixmap = QPixmap::fromImage(image); // a deep copy
    const QSize room = contentsRect().size();
    // One side past the room is enough to scale; a smaller picture keeps its size.
    if (pixmap.width() > room.width() || pixmap.height() > room.height())
      pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    setPixmap(pixmap);
  } else {
    setText(no_picture_text(r, detail));
  }
  show();
}

void DuvPictureView::clear_picture() {
  clear();
  hide();
}
