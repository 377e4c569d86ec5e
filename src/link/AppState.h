#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "FrameParser.h"
#include "ManualResetEvent.h"
#include "MavlinkDecoder.h"
#include "Telemetry.h"

/// The shared state that pages read and write: telemetry, MAVLink, the acknowledgement pair, the
/// boot-loader handshake state, the pending view texts and a few flags.
struct AppState {
  orv::Telemetry tele;
  /// The decoded MAVLink messages (fed by the receive path while MAVLink is on).
  orv::MavlinkDecoder mavlink;
  /// Arrival time of the chunk being parsed (µs since 1970), kept with GPS fixes.
  int64_t rxTimeUs = 0;
  orv::AckChannel ack;
  orv::BootLinkState boot;
  QByteArray RX1_TEXT;       // pending text of the basic terminal view (ANSI bytes)
  QByteArray RX2_TEXT;       // pending frame text of the advanced receive page
  QByteArray DATASHOW_TEXT;  // pending value text of the advanced receive page
  bool CSV_WRITE_ENABLE = false;
  /// The telemetry shown is not live (the window decides it at each status step).
  bool DATA_STALE = true;
  QString PROGRAM_DATA_FILE;  // the data folder, always ending with a separator
  /// Settings files that could not be written since this list was last cleared, each as
  /// "file: reason" (the window asks about them before it closes).
  QStringList saveFailures;
  /// Expires when this state is destroyed: whoever keeps a weak copy can tell.
  std::shared_ptr<const bool> lifetime = std::make_shared<const bool>(true);
};

/// Records that a settings file could not be written (besides the log line the page writes).
inline void noteSaveFailure(AppState& state, const QString& file, const QString& reason) {
  const QString line = file + QStringLiteral("：") + reason;
  if (!state.saveFailures.contains(line)) state.saveFailures << line;
}
