#pragma once
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "FrameParser.h"

/// The link with the boot loader, as the firmware page and orvgs-flash make it: a burst of
/// twenty AA bytes every 10 ms until the parser sees the boot loader's answer (at most 1000
/// bursts), then the BB reply; the boot loader follows with its hardware and boot texts.
/// The caller owns the timer; the state lives where the parser looks for it.
class BootHandshake {
 public:
  static constexpr int kMaxBursts = 1000;
  static constexpr int kBurstIntervalMs = 10;

  explicit BootHandshake(orv::BootLinkState& boot) : m_boot(boot) {}
  /// Starts linking (the parser now waits for the answer) and says so in the log.
  void begin();
  /// One timer step: sends a burst while linking; false once the handshake is over (answered
  /// or out of bursts), with the state and count back at rest and the timer to be stopped.
  bool step();
  /// The parser took the boot loader's answer: sends the BB reply and logs the success.
  static void answer();
  /// The log and label texts of the boot loader's hardware and boot texts.
  static QString boardInfoText(const uint8_t* chars, size_t n);
  static QString bootInfoText(const uint8_t* chars, size_t n);
  /// The bare text as the boot loader sent it (system encoding, trailing NULs and blanks cut).
  static QString bareText(const uint8_t* chars, size_t n);

 private:
  orv::BootLinkState& m_boot;
};
