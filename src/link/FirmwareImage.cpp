/*
 * Reads a firmware image into memory, or says through problem, reason and size why it refused: not
 * a regular file, unreadable, over the packet limit, or empty.
 */
#include "FirmwareImage.h"

#include <QFile>
#include <QFileInfo>

#include "BootFrames.h"

qint64 FirmwareImage::maxBytes() { return qint64(orv::kMaxFirmwarePackets) * orv::BIN_PACK_SIZE; }

FirmwareImage FirmwareImage::read(const QString& path) {
  FirmwareImage image;
  const QFileInfo info(path);
  // A missing path passes this check and is reported as Unreadable when the open fails.
  if (info.exists() && !info.isFile()) {
    image.problem = Problem::NotAFile;
    return image;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    image.problem = Problem::Unreadable;
    image.reason = file.errorString();
    return image;
  }
  image.size = file.size();
  if (image.size > maxBytes()) {
    image.problem = Problem::TooLarge;
    return image;
  }
  // Never more than the limit, even should the file grow while it is read.
  QByteArray data = file.read(maxBytes() + 1);
  // Reading one byte past the limit is what shows growth: only a file that grew after its size was
  // taken can return more than maxBytes().
  if (data.size() > maxBytes()) {
    image.problem = Problem::TooLarge;
    image.size = data.size();
    image.grew = true;
    return image;
  }
  if (file.error() != QFileDevice::NoError) {
    image.problem = Problem::Unreadable;
    image.reason = file.errorString();
    return image;
  }
  image.size = data.size();
  image.data = std::move(data);
  if (image.data.isEmpty()) image.problem = Problem::Empty;
  return image;
}
