#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "SimModel.h"

namespace orv::sim {

enum class FieldType { U8, I16, U16, I32, F32 };

/// One user frame stream: function byte 0xF1 … 0xFA, its fields in order, and its rate.
struct UserFrameLayout {
  uint8_t function = 0xF1;
  std::vector<FieldType> fields;
  double rateHz = 10;
};

/// Parses "F1:u8,i16,f32@50;F2:u16@5" (types u8 i16 u16 i32 f32, rate optional, 10 Hz by
/// default). On failure returns false and says why in error.
bool parseUserFrames(const std::string& text, std::vector<UserFrameLayout>& out,
                     std::string& error);

/// Value of field j: quantity j mod 8 of the model, in natural units: frame counter, roll,
/// pitch, yaw (degrees), sonar altitude (m), voltage (V), current (A), motor 1.
double userFieldValue(int j, const SimState& s, uint32_t counter);

/// The frame AA AA F L data sum; integer fields take the value rounded and clamped to their
/// range (the counter wraps instead), most significant byte first.
std::vector<uint8_t> userFrame(const UserFrameLayout& layout, const SimState& s, uint32_t counter);

}  // namespace orv::sim
