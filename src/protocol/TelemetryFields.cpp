/*
 * Answers lookups over kTelemetryFields and decodes frames with code expanded from that table at
 * compile time. The list lookups each build their list once and keep the table's order.
 * storeTelemetryFrame matches fn against the distinct frame numbers, then for that frame expands
 * one store per table row, empty unless the row belongs to the frame. queueFlightCurves expands
 * the same way but reads values already kept in the state, so it queues a frame's new values only
 * when called after storeTelemetryFrame for that frame.
 */
#include "TelemetryFields.h"

#include <array>
#include <type_traits>
#include <utility>
#include <vector>

#include "Envelope.h"

namespace orv {

namespace {

// The pointers point into the constant table, so they stay valid for the whole run.
template <typename Pick>
std::vector<const TelemetryField*> listed(Pick pick) {
  std::vector<const TelemetryField*> out;
  for (const TelemetryField& f : kTelemetryFields)
    if (pick(f)) out.push_back(&f);
  return out;
}

// Built on first call; sourceField and sourceFieldCount share this one list.
const std::vector<const TelemetryField*>& sources() {
  static const auto list = listed([](const TelemetryField& f) { return f.sourceName != nullptr; });
  return list;
}

}  // namespace

// Any i outside the list, negative included, gives nullptr.
const TelemetryField* valueField(int i) {
  static const auto list = listed([](const TelemetryField& f) { return f.valueName != nullptr; });
  return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)] : nullptr;
}

const TelemetryField* sourceField(int i) {
  const auto& list = sources();
  return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)] : nullptr;
}

int sourceFieldCount() { return static_cast<int>(sources().size()); }

// The k >= 0 test keeps the -1 of rows without a curve from ever matching.
const TelemetryField* curveField(int k) {
  for (const TelemetryField& f : kTelemetryFields)
    if (f.curve == k && k >= 0) return &f;
  return nullptr;
}

// The decoder: for each frame, straight code made from the table's rows at compile time,
// as fast as one written out by hand.
namespace {

// Maps a row's kind to the C++ type of its member, so place yields a reference of the right type.
template <FieldKind K>
struct Stored;
template <>
struct Stored<FieldKind::Int32> {
  using type = int32_t;
};
template <>
struct Stored<FieldKind::UInt32> {
  using type = uint32_t;
};
template <>
struct Stored<FieldKind::Float> {
  using type = float;
};
template <>
struct Stored<FieldKind::Double> {
  using type = double;
};
template <>
struct Stored<FieldKind::Bool> {
  using type = bool;
};

template <size_t I>
auto& place(Telemetry& t) {
  return detail::member<typename Stored<kTelemetryFields[I].kind>::type>(
      t, kTelemetryFields[I].offset);
}
template <size_t I>
const auto& place(const Telemetry& t) {
  return detail::member<typename Stored<kTelemetryFields[I].kind>::type>(
      t, kTelemetryFields[I].offset);
}

// Each branch returns its own type and only one is compiled for W; None and ArmFlag never reach
// here.
template <Wire W>
auto wireValue(const uint8_t* p) {
  if constexpr (W == Wire::I16) return beI16(p);
  if constexpr (W == Wire::U16) return beU16(p);
  if constexpr (W == Wire::I32) return beI32(p);
  if constexpr (W == Wire::U8) return p[0];
  if constexpr (W == Wire::F32) return beF32(p);
}

template <uint8_t Fn, size_t I>
void storeIfOf(const uint8_t* payload, Telemetry& t) {
  constexpr const TelemetryField& f = kTelemetryFields[I];
  // Rows of other frames, or with no wire, compile to nothing.
  if constexpr (f.frame == Fn && f.wire != Wire::None) {
    auto& dst = place<I>(t);
    using T = std::remove_reference_t<decltype(dst)>;
    const uint8_t* p = payload + f.at;
    if constexpr (f.wire == Wire::ArmFlag) {
      // Any other byte leaves the state as it was.
      if (p[0] == 0xA0) dst = T(0);
      if (p[0] == 0xA1) dst = T(1);
    } else if constexpr (f.divisor > 1) {
      // Scaled in extended precision, then stored in the field's type.
      dst = static_cast<T>(static_cast<long double>(wireValue<f.wire>(p)) /
                           static_cast<long double>(f.divisor));
    } else {
      // Divisor 1 converts straight, e.g. the U8 satellite count into an int32.
      dst = static_cast<T>(wireValue<f.wire>(p));
    }
  }
}

template <uint8_t Fn, size_t I>
bool queueIfOf(const Telemetry& t, WaveFeed& wave) {
  constexpr const TelemetryField& f = kTelemetryFields[I];
  if constexpr (f.frame == Fn && f.curve >= 0) {
    wave.queue(f.curve, static_cast<long double>(place<I>(t)));
    return true;
  } else {
    return false;
  }
}

template <uint8_t Fn, size_t... I>
void storeFrame(const uint8_t* payload, Telemetry& t, std::index_sequence<I...>) {
  (storeIfOf<Fn, I>(payload, t), ...);
}

template <uint8_t Fn, size_t... I>
bool queueFrame(const Telemetry& t, WaveFeed& wave, std::index_sequence<I...>) {
  // A bitwise | so that every row queues; || would stop at the first row that feeds a curve.
  return (queueIfOf<Fn, I>(t, wave) | ...);
}

// Frame 0 marks rows no frame carries, so it is never counted; the shown table yields six frames.
constexpr int countFrames() {
  bool seen[256] = {};
  int n = 0;
  for (const TelemetryField& f : kTelemetryFields) {
    if (f.frame && !seen[f.frame]) ++n;
    seen[f.frame] = true;
  }
  return n;
}

// The frames appear in the order they first occur in the table.
constexpr std::array<uint8_t, countFrames()> distinctFrames() {
  std::array<uint8_t, countFrames()> frames{};
  bool seen[256] = {};
  size_t n = 0;
  for (const TelemetryField& f : kTelemetryFields) {
    if (f.frame && !seen[f.frame]) frames[n++] = f.frame;
    seen[f.frame] = true;
  }
  return frames;
}

constexpr auto kFrames = distinctFrames();
using Rows = std::make_index_sequence<kTelemetryFieldCount>;

template <size_t... J>
bool storeAny(uint8_t fn, const uint8_t* payload, Telemetry& t, std::index_sequence<J...>) {
  // The comma makes the void store count as true, so the || chain stops at the matching frame; no
  // match gives false.
  return ((fn == kFrames[J] && (storeFrame<kFrames[J]>(payload, t, Rows{}), true)) || ...);
}

template <size_t... J>
bool queueAny(uint8_t fn, const Telemetry& t, WaveFeed& wave, std::index_sequence<J...>) {
  bool fed = false;
  ((fn == kFrames[J] && (fed = queueFrame<kFrames[J]>(t, wave, Rows{}), true)) || ...);
  return fed;
}

}  // namespace

// A payload shorter than the frame's layout is read past its end; the caller must check the
// length.
bool storeTelemetryFrame(uint8_t fn, const uint8_t* payload, Telemetry& t) {
  return storeAny(fn, payload, t, std::make_index_sequence<kFrames.size()>{});
}

bool queueFlightCurves(uint8_t fn, const Telemetry& t, WaveFeed& wave) {
  return queueAny(fn, t, wave, std::make_index_sequence<kFrames.size()>{});
}

}  // namespace orv
