#pragma once
#include <cstdint>

namespace orv {

constexpr int kCurveCount = 20;

/// Receives drained waveform samples (the sample store implements it).
class PointSink {
 public:
  virtual ~PointSink() = default;
  virtual void appendPoint(int curve, double x, double y) = 0;
};

/// The data waveform page's intake: source mode, zoom factors, sample counter and the
/// pending-sample table that the decoders fill and the parser's plot step drains.
struct WaveFeed {
  bool Wave_Show_Flywave = true;
  bool Wave_Show_Userwave = false;
  float WAVE_ZOOM[kCurveCount];
  int32_t WAVE_XCNT = 0;
  int32_t WAVE_PEND_X[kCurveCount] = {};
  float WAVE_PEND_Y[kCurveCount] = {};
  /// Whether curve k holds a sample not drawn yet (x may be 0: the first after a clear).
  bool WAVE_PENDING[kCurveCount] = {};
  PointSink* sink = nullptr;

  WaveFeed() {
    for (float& z : WAVE_ZOOM) z = 1.0f;
  }
  /// Queues value × zoom for curve k at the current counter.
  void queue(int k, long double value) {
    WAVE_PEND_X[k] = WAVE_XCNT;
    WAVE_PEND_Y[k] = static_cast<float>(value * static_cast<long double>(WAVE_ZOOM[k]));
    WAVE_PENDING[k] = true;
  }
  /// The plot step: moves every pending sample onto its curve.
  void drain() {
    for (int k = 0; k < kCurveCount; ++k) {
      if (WAVE_PENDING[k]) {
        if (sink) sink->appendPoint(k, WAVE_PEND_X[k], WAVE_PEND_Y[k]);
        WAVE_PEND_X[k] = 0;
        WAVE_PENDING[k] = false;
      }
    }
  }
};

}  // namespace orv
