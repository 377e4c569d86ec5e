#pragma once
#include <QByteArray>
#include <QString>

/// Reads a firmware image file as the firmware page and orvgs-flash take it: a regular file
/// no larger than the 16-bit packet number can address (a larger one would wrap and overwrite
/// its own start). Each caller words the refusal in its own language.
struct FirmwareImage {
  enum class Problem {
    None,
    NotAFile,    // exists, but a device, pipe or folder: no size to check, may never end
    Unreadable,  // could not be opened or read (reason: the system's text)
    TooLarge,    // size: what the file holds (at least the limit plus one)
    Empty,       // read fine, holds nothing (the page refuses this at write time)
  };

  static qint64 maxBytes();
  /// Reads path; on a problem the data stays empty and problem, reason and size say why.
  static FirmwareImage read(const QString& path);

  QByteArray data;
  Problem problem = Problem::None;
  QString reason;
  qint64 size = 0;
  bool grew = false;  // TooLarge found while reading: the file grew after its size was taken
};
