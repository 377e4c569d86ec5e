#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "WaveFeed.h"

namespace orv {

class IniFile;

constexpr int kUserFrameCount = 10;  // function bytes 0xF1 … 0xFA
constexpr int kUserFieldCount = 30;  // typed fields per user frame
constexpr int kUserSlotCount = 20;   // data slots, one per USER_DATA value
constexpr uint8_t kFirstUserFunction = 0xF1;

/// Field type codes as the type boxes list them; any other code takes no bytes.
enum UserFieldType { kUint8 = 0, kInt16 = 1, kUint16 = 2, kInt32 = 3, kFloat = 4 };
/// Bytes a field of this type takes (0 for a code outside 0 … 4).
int userFieldWidth(int type);

/// The user frame layouts and the data slots that pick fields out of them.
struct UserFrameConfig {
  bool USER_FRAME_ENABLE[kUserFrameCount];
  bool USER_FRAME_SHOW[kUserFrameCount];
  int USER_FRAME_TYPE[kUserFrameCount][kUserFieldCount];
  int USER_DATA_FRAME[kUserSlotCount];
  int USER_DATA_ADDR[kUserSlotCount];
  std::string USER_FRAME_HEAD[kUserFrameCount];
  std::string USER_FRAME_FUNWORD[kUserFrameCount];

  /// The defaults of a missing settings file.
  UserFrameConfig();
};

/// Reads "RX2SET.INI" (missing keys give the defaults); the function words are then set to
/// "A1" … "A9", "AA" whatever the file said.
UserFrameConfig readUserFrameConfig(const IniFile& ini);
/// Replaces the file's content with the whole configuration: frames 0 … 9, then slots 0 … 19.
void writeUserFrameConfig(IniFile& ini, const UserFrameConfig& config);

/// Told each time a data slot received a value (right after USER_DATA[slot] was stored).
class UserValueListener {
 public:
  virtual ~UserValueListener() = default;
  virtual void userValueStored(int slot) = 0;
};

/// Where the decoding of one user frame puts its results.
struct UserFrameOutputs {
  float* USER_DATA = nullptr;             // 20 values
  std::string* frameText = nullptr;       // frame view text, appended to
  std::string* dataText = nullptr;        // data view text, appended to
  int selectedDataTab = -1;               // the data slot whose values the data view shows
  char decimalSeparator = '.';            // of "Float" values in the data view
  WaveFeed* wave = nullptr;               // queued only while it shows user waves
  UserValueListener* listener = nullptr;  // the spreadsheet trigger
};

/// Decodes user frames with a configuration. Fields are read most significant byte first; a
/// field whose width runs past the frame's data is left undecoded and nothing beyond the data
/// is ever read; fields after the thirtieth are not decoded.
class UserFrameDecoder {
 public:
  UserFrameDecoder() { setConfig(UserFrameConfig()); }
  void setConfig(const UserFrameConfig& config);
  const UserFrameConfig& config() const { return m_config; }
  bool enabled(int k) const {
    return k >= 0 && k < kUserFrameCount && m_config.USER_FRAME_ENABLE[k];
  }
  /// One checked frame, header to sum (len = L + 5). A disabled frame or a function byte
  /// outside 0xF1 … 0xFA changes nothing.
  void decode(const uint8_t* frame, size_t len, UserFrameOutputs& out) const;

 private:
  UserFrameConfig m_config;
  int8_t m_slotOf[kUserFrameCount][kUserFieldCount];  // first slot fed by a field, or -1
};

/// Data view text of a value: integers in decimal, "Float" in the 15-digit general form.
std::string userValueText(int type, long double value, char decimalSeparator);

}  // namespace orv
