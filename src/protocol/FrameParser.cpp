#include "FrameParser.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "Envelope.h"
#include "TelemetryFields.h"

namespace orv {

float beF32(const uint8_t* p) {
  uint32_t u = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

int downlinkPayloadNeeded(uint8_t fn) {
  switch (fn) {
    case 0x01:
      return 13;
    case 0x02:
      return 18;
    case 0x03:
      return 20;
    case 0x04:
      return 22;
    case 0x05:
      return 4;
    case 0x06:
      return 16;
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x13:
    case 0x14:
    case 0x15:
      return 18;
    case 0xF0:
      return 1;  // the reply kind decides how much more it needs
    default:
      return 0;
  }
}

const char* downlinkName(uint8_t fn) {
  switch (fn) {
    case 0x01:
      return "STATUS";
    case 0x02:
      return "SENSER";
    case 0x03:
      return "RCDATA";
    case 0x04:
      return "GPSDATA";
    case 0x05:
      return "POWER";
    case 0x06:
      return "MOTO";
    case 0x10:
      return "PID1";
    case 0x11:
      return "PID2";
    case 0x12:
      return "PID3";
    case 0x13:
      return "PID4";
    case 0x14:
      return "PID5";
    case 0x15:
      return "PID6";
    case 0xF0:
      return "REPLY";
    default:
      return "";
  }
}

FrameParser::FrameParser(Telemetry& telemetry, ParserHooks& hooks)
    : m_t(telemetry), m_hooks(hooks) {}

void FrameParser::AnalyseFrames(const uint8_t* data, size_t n) {
  if (n == 0) return;
  if (m_busy) {
    // A hook ran something that fed the parser again (a nested event loop, say). Going on would
    // scan a buffer the outer call is still walking; the bytes wait for the outer call instead.
    ++m_reentries;
    assert(!"FrameParser entered again from inside one of its hooks");
    m_reentered.insert(m_reentered.end(), data, data + n);
    return;
  }
  m_busy = true;
  take(data, n);
  while (!m_reentered.empty()) {
    std::vector<uint8_t> later;
    later.swap(m_reentered);
    take(later.data(), later.size());
  }
  m_busy = false;
}

void FrameParser::take(const uint8_t* data, size_t n) {
  m_hooks.rawCapture(data, n);
  // Between calls the buffer holds at most one incomplete frame, so there is always room for
  // a large piece; a chunk of any size is taken in pieces and scanned piece by piece.
  while (n > 0) {
    size_t room = static_cast<size_t>(kBufSize - 1 - FRAME_BUF_LEN);
    size_t piece = std::min(n, room);
    std::memcpy(FRAME_BUF + FRAME_BUF_LEN, data, piece);
    FRAME_BUF_LEN += static_cast<int>(piece);
    data += piece;
    n -= piece;
    scan();
  }
}

void FrameParser::scan() {
  int i = 0;
  while (i < FRAME_BUF_LEN - 4) {
    const uint8_t* f = FRAME_BUF + i;
    if (f[0] != kHeader || f[1] != kDownlinkHeader2 || f[3] > kMaxDownlinkPayload) {
      DATA_ERROR = true;
      m_hooks.skippedByte(f[0]);
      ++i;
      continue;
    }
    const uint8_t fn = f[2];
    const int len = f[3];
    if (FRAME_BUF_LEN - i - kFrameOverhead < len) break;  // incomplete: wait for more bytes
    if (m_sumCheck && frameSum(f, 4 + len) != f[4 + len]) {
      DATA_ERROR = true;
      m_hooks.sumError(f[0]);
      ++i;
      plotStep();
      continue;
    }
    DATA_ERROR = false;
    if (fn >= 0xF1 && fn <= 0xFA) {
      if (m_hooks.userFrameEnabled(fn - 0xF1)) m_hooks.userFrame(f, len + kFrameOverhead);
    } else if (fn >= 0x01 && fn <= 0xF0) {
      decode(fn, f + 4, len);
      m_hooks.checkedFrame(f, len + kFrameOverhead);
    }
    i += len + kFrameOverhead;
    plotStep();
  }
  if (i >= FRAME_BUF_LEN) {
    FRAME_BUF_LEN = 0;  // all taken, or a hook reset the parser under the scan
  } else if (i > 0) {
    std::memmove(FRAME_BUF, FRAME_BUF + i, static_cast<size_t>(FRAME_BUF_LEN - i));
    FRAME_BUF_LEN -= i;
  }
}

void FrameParser::decode(uint8_t fn, const uint8_t* p, int len) {
  // A frame shorter than its layout changes nothing: no byte past the frame is ever read.
  if (len < downlinkPayloadNeeded(fn)) return;
  WaveFeed* w = (m_wave && m_wave->Wave_Show_Flywave) ? m_wave : nullptr;
  Telemetry& t = m_t;
  if (storeTelemetryFrame(fn, p, t)) {
    if (fn == 0x01) m_hooks.csvTrigger(CsvTrigger::Status);
    if (fn == 0x02) m_hooks.csvTrigger(CsvTrigger::Senser);
    // One step of the flight-data curves per frame that feeds any of them.
    if (w && queueFlightCurves(fn, t, *w)) ++w->WAVE_XCNT;
    return;
  }
  switch (fn) {
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x13:
    case 0x14:
    case 0x15: {
      int16_t v[9];
      for (int k = 0; k < 9; ++k) v[k] = beI16(p + 2 * k);
      m_hooks.pidFrame(fn - 0x10, v);
      break;
    }
    case 0xF0: {
      if (p[0] == 0xBA) {
        if (len < 3) break;
        if (m_ack) {
          m_ack->Data_Check_Get.store(beU16(p + 1));  // the value comes before the signal
          m_ack->ACK_COUNT.fetch_add(1);
          m_ack->Event_GetCheck.set();
        }
      } else if (p[0] == 0xAA && len >= 2 && m_boot) {
        if (p[1] == 0x00 && m_boot->BOOT_LINK_STATE == 1) {
          m_boot->BOOT_LINK_STATE = 2;
          m_hooks.bootAnswered();
        } else if (p[1] == 0x01 && m_boot->BOOT_LINK_STATE == 2 && len >= 14) {
          m_hooks.bootBoardInfo(p + 2, 12);
        } else if (p[1] == 0x02 && m_boot->BOOT_LINK_STATE == 2 && len >= 12) {
          m_hooks.bootBootInfo(p + 2, 10);
        }
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace orv
