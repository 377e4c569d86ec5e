/*
 * Loads and saves the user frame layouts and decodes received user frames with them. A
 * UserFrameConfig holds, per frame, whether it is decoded and shown and the type of each of its
 * thirty fields, and per data slot the frame and field it takes. setConfig derives m_slotOf from
 * the slots; decode then walks a frame's data field by field, storing slot values, feeding the
 * waveform queue and appending hex and value text to the outputs it is given.
 */
#include "UserFrames.h"

#include <cstring>

#include "Envelope.h"
#include "IniFile.h"
#include "NumberFormat.h"

namespace orv {

namespace {

const char kHex[] = "0123456789ABCDEF";

void appendHex(std::string& s, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    s += kHex[p[i] >> 4];
    s += kHex[p[i] & 0x0F];
  }
}

std::string frameSection(int k) { return "帧设置" + std::to_string(k); }
std::string slotSection(int s) { return "数据设置" + std::to_string(s); }
std::string typeKey(int j) { return "数据类型" + std::to_string(j); }

/// "A1" … "A9", then "AA" for the tenth frame.
std::string defaultFunWord(int k) {
  // k = 0 gives "A1", k = 8 gives "A9" and k = 9 gives "AA".
  const char c = k < 9 ? static_cast<char>('1' + k) : 'A';
  return std::string("A") + c;
}

}  // namespace

int userFieldWidth(int type) {
  switch (type) {
    case kUint8:
      return 1;
    case kInt16:
    case kUint16:
      return 2;
    case kInt32:
    case kFloat:
      return 4;
    default:
      return 0;
  }
}

UserFrameConfig::UserFrameConfig() {
  for (int k = 0; k < kUserFrameCount; ++k) {
    USER_FRAME_ENABLE[k] = false;
    USER_FRAME_SHOW[k] = true;
    for (int j = 0; j < kUserFieldCount; ++j) USER_FRAME_TYPE[k][j] = kInt16;
    USER_FRAME_HEAD[k] = "88";
    USER_FRAME_FUNWORD[k] = defaultFunWord(k);
  }
  for (int s = 0; s < kUserSlotCount; ++s) {
    USER_DATA_FRAME[s] = 0;
    USER_DATA_ADDR[s] = 0;
  }
}

UserFrameConfig readUserFrameConfig(const IniFile& ini) {
  UserFrameConfig c;
  for (int k = 0; k < kUserFrameCount; ++k) {
    const std::string sec = frameSection(k);
    c.USER_FRAME_ENABLE[k] = ini.readBool(sec, "使能", false);
    c.USER_FRAME_SHOW[k] = ini.readBool(sec, "显示", true);
    c.USER_FRAME_HEAD[k] = ini.readString(sec, "帧头", "88");
    for (int j = 0; j < kUserFieldCount; ++j)
      c.USER_FRAME_TYPE[k][j] = ini.readInteger(sec, typeKey(j), kInt16);
    // The function word is never read from the file, though writeUserFrameConfig writes it.
    c.USER_FRAME_FUNWORD[k] = defaultFunWord(k);
  }
  for (int s = 0; s < kUserSlotCount; ++s) {
    const std::string sec = slotSection(s);
    c.USER_DATA_FRAME[s] = ini.readInteger(sec, "数据帧", 0);
    c.USER_DATA_ADDR[s] = ini.readInteger(sec, "数据地址", 0);
  }
  return c;
}

void writeUserFrameConfig(IniFile& ini, const UserFrameConfig& c) {
  // The file is shared with the camera page: only the user-frame sections are rewritten (in
  // the order below); every other section stays as it was read.
  for (int k = 0; k < kUserFrameCount; ++k) ini.removeSection(frameSection(k));
  for (int s = 0; s < kUserSlotCount; ++s) ini.removeSection(slotSection(s));
  for (int k = 0; k < kUserFrameCount; ++k) {
    const std::string sec = frameSection(k);
    ini.writeBool(sec, "使能", c.USER_FRAME_ENABLE[k]);
    ini.writeBool(sec, "显示", c.USER_FRAME_SHOW[k]);
    ini.writeString(sec, "帧头", c.USER_FRAME_HEAD[k]);
    ini.writeString(sec, "功能字", c.USER_FRAME_FUNWORD[k]);
    for (int j = 0; j < kUserFieldCount; ++j)
      ini.writeInteger(sec, typeKey(j), c.USER_FRAME_TYPE[k][j]);
  }
  for (int s = 0; s < kUserSlotCount; ++s) {
    const std::string sec = slotSection(s);
    ini.writeInteger(sec, "数据帧", c.USER_DATA_FRAME[s]);
    ini.writeInteger(sec, "数据地址", c.USER_DATA_ADDR[s]);
  }
}

void UserFrameDecoder::setConfig(const UserFrameConfig& config) {
  m_config = config;
  // memset with -1 sets every int8_t entry to -1, meaning no slot takes that field.
  std::memset(m_slotOf, -1, sizeof m_slotOf);
  // Later slots naming the same field get nothing, so the first one wins.
  for (int s = kUserSlotCount - 1; s >= 0; --s) {
    const int k = config.USER_DATA_FRAME[s], j = config.USER_DATA_ADDR[s];
    // A slot naming a frame or field out of range feeds nothing.
    if (k >= 0 && k < kUserFrameCount && j >= 0 && j < kUserFieldCount)
      m_slotOf[k][j] = static_cast<int8_t>(s);
  }
}

std::string userValueText(int type, long double value, char decimalSeparator) {
  // Integer types go through long long, so the value prints in decimal without a fraction.
  if (type != kFloat) return std::to_string(static_cast<long long>(value));
  std::string s = formatGeneral15(value);
  if (decimalSeparator != '.')
    for (char& c : s)
      if (c == '.') c = decimalSeparator;
  return s;
}

void UserFrameDecoder::decode(const uint8_t* f, size_t len, UserFrameOutputs& out) const {
  if (len < static_cast<size_t>(kFrameOverhead)) return;
  const int k = f[2] - kFirstUserFunction;
  if (!enabled(k)) return;
  // Data starts after two header bytes, the function byte and the length byte, so a frame of len
  // bytes holds L data bytes and the sum follows them.
  const int L = static_cast<int>(len) - kFrameOverhead;  // the envelope's length byte agrees
  const uint8_t* d = f + 4;
  const bool show = m_config.USER_FRAME_SHOW[k] && out.frameText;
  std::string* text = out.frameText;
  if (show) {
    appendHex(*text, f, 4);
    *text += ' ';
  }
  WaveFeed* wave = (out.wave && out.wave->Wave_Show_Userwave) ? out.wave : nullptr;
  bool queued = false;
  int p = 0;
  // j advances once per layout entry and p by the width of each decoded field; with L = 5 and
  // three kInt16 fields, two are decoded and the last byte is shown raw.
  for (int j = 0; p < L; ++j) {
    if (j >= kUserFieldCount || p + userFieldWidth(m_config.USER_FRAME_TYPE[k][j]) > L) {
      // Beyond the layout, or a field cut off by the end of the data: the rest stays raw.
      if (show) {
        appendHex(*text, d + p, static_cast<size_t>(L - p));
        *text += ' ';
      }
      break;
    }
    const int type = m_config.USER_FRAME_TYPE[k][j];
    const int width = userFieldWidth(type);
    // A zero-width code still uses up a layout position, so the loop ends by j reaching 30 at the
    // latest.
    if (width == 0) continue;  // an unknown code takes no bytes
    const uint8_t* b = d + p;
    long double value;
    float stored;
    switch (type) {
      case kUint8:
        value = b[0];
        break;
      case kInt16:
        value = beI16(b);
        break;
      case kUint16:
        value = beU16(b);
        break;
      case kInt32:
        value = beI32(b);
        break;
      default:
        value = beF32(b);
        break;
    }
    // USER_DATA receives the float, while the data view and the wave queue get the full long
    // double.
    stored = static_cast<float>(value);
    const int s = m_slotOf[k][j];
    if (s >= 0) {
      if (out.USER_DATA) out.USER_DATA[s] = stored;
      if (out.listener) out.listener->userValueStored(s);
      if (out.dataText && out.selectedDataTab == s) {
        *out.dataText += userValueText(type, value, out.decimalSeparator);
        *out.dataText += "\r\n";
      }
      if (wave) {
        wave->queue(s, value);
        queued = true;
      }
    }
    if (show) {
      appendHex(*text, b, static_cast<size_t>(width));
      *text += ' ';
    }
    p += width;
  }
  if (show) {
    appendHex(*text, f + 4 + L, 1);
    *text += "\r\n";
  }
  // The sample counter moves once per frame, and only when a value was queued, so every curve fed
  // by one frame shares one x.
  if (queued) ++wave->WAVE_XCNT;
}

}  // namespace orv
