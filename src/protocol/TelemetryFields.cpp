#include "TelemetryFields.h"

#include <vector>

#include "Envelope.h"

namespace orv {

namespace {

template <typename T>
T& member(Telemetry& t, size_t offset) {
  return *reinterpret_cast<T*>(reinterpret_cast<char*>(&t) + offset);
}

template <typename T>
const T& member(const Telemetry& t, size_t offset) {
  return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(&t) + offset);
}

template <typename Pick>
std::vector<const TelemetryField*> listed(Pick pick) {
  std::vector<const TelemetryField*> out;
  for (const TelemetryField& f : kTelemetryFields)
    if (pick(f)) out.push_back(&f);
  return out;
}

const std::vector<const TelemetryField*>& sources() {
  static const auto list = listed([](const TelemetryField& f) { return f.sourceName != nullptr; });
  return list;
}

}  // namespace

long double TelemetryField::read(const Telemetry& t) const {
  switch (kind) {
    case FieldKind::Int32:
      return member<int32_t>(t, offset);
    case FieldKind::UInt32:
      return member<uint32_t>(t, offset);
    case FieldKind::Float:
      return member<float>(t, offset);
    case FieldKind::Double:
      return member<double>(t, offset);
    case FieldKind::Bool:
      return member<bool>(t, offset) ? 1 : 0;
  }
  return 0;
}

void TelemetryField::write(Telemetry& t, long double v) const {
  switch (kind) {
    case FieldKind::Int32:
      member<int32_t>(t, offset) = static_cast<int32_t>(v);
      break;
    case FieldKind::UInt32:
      member<uint32_t>(t, offset) = static_cast<uint32_t>(v);
      break;
    case FieldKind::Float:
      member<float>(t, offset) = static_cast<float>(v);
      break;
    case FieldKind::Double:
      member<double>(t, offset) = static_cast<double>(v);
      break;
    case FieldKind::Bool:
      member<bool>(t, offset) = v != 0;
      break;
  }
}

const TelemetryField* valueField(int i) {
  static const auto list = listed([](const TelemetryField& f) { return f.valueName != nullptr; });
  return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)] : nullptr;
}

const TelemetryField* sourceField(int i) {
  const auto& list = sources();
  return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)] : nullptr;
}

int sourceFieldCount() { return static_cast<int>(sources().size()); }

const TelemetryField* curveField(int k) {
  for (const TelemetryField& f : kTelemetryFields)
    if (f.curve == k && k >= 0) return &f;
  return nullptr;
}

void storeFromPayload(const TelemetryField& f, const uint8_t* payload, Telemetry& t) {
  const uint8_t* p = payload + f.at;
  long double raw = 0;
  switch (f.wire) {
    case Wire::None:
      return;
    case Wire::I16:
      raw = beI16(p);
      break;
    case Wire::U16:
      raw = beU16(p);
      break;
    case Wire::I32:
      raw = beI32(p);
      break;
    case Wire::U8:
      raw = p[0];
      break;
    case Wire::F32:
      raw = beF32(p);
      break;
    case Wire::ArmFlag:
      if (p[0] == 0xA0) f.write(t, 0);
      if (p[0] == 0xA1) f.write(t, 1);
      return;
  }
  f.write(t, f.divisor > 1 ? raw / static_cast<long double>(f.divisor) : raw);
}

}  // namespace orv
