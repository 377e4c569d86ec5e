#include "SimModel.h"

#include <algorithm>
#include <cmath>

namespace orv::sim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kAccPerG = 4096.0;       // accelerometer counts per g
constexpr double kGyroPerDegS = 16.4;     // gyroscope counts per degree per second
constexpr double kHoverThrottle = 560.0;  // motor output that holds the hover
constexpr double kStartLatitude = 22.5431000;
constexpr double kStartLongitude = 113.9431000;
constexpr double kMetresPerDegree = 111320.0;
constexpr double kGroundAltitude = 52.3;  // barometric altitude of the take-off point
constexpr double kFullVoltage = 12.6;     // a full 3S pack at rest
constexpr double kVoltsPerAh = 0.6;       // how fast the pack sags as it empties
constexpr double kEmptyVoltage = 10.5;
constexpr double kRcOverrideSeconds = 1.0;
// The figure eight (a lemniscate of Bernoulli, long axis north-south) flown after the fix.
constexpr double kPathHalfLength = 100.0;     // metres from home to either end
constexpr double kPathRate = 2 * kPi / 90.0;  // one round in 90 s

/// North and east metres from home, tau seconds into the path (it starts at home).
void pathAt(double tau, double* north, double* east) {
  const double th = kPi / 2 + kPathRate * tau;
  const double s = std::sin(th), c = std::cos(th), d = 1 + s * s;
  *north = kPathHalfLength * c / d;
  *east = kPathHalfLength * s * c / d;
}

double wave(double t, double hz, double phase = 0) { return std::sin(2 * kPi * hz * t + phase); }
double waveRate(double t, double hz, double phase = 0) {
  return 2 * kPi * hz * std::cos(2 * kPi * hz * t + phase);
}

double wrapDegrees(double a) {
  a = std::fmod(a + 180.0, 360.0);
  if (a <= 0) a += 360.0;
  return a - 180.0;
}

int16_t clampI16(double v, double lo, double hi) {
  return static_cast<int16_t>(std::lround(std::clamp(v, lo, hi)));
}

}  // namespace

SimModel::SimModel(uint32_t seed, bool armed, double fix3dAt) : m_rng(seed), m_fix3dAt(fix3dAt) {
  m_s.armed = armed;
  m_s.latitude = kStartLatitude;
  m_s.longitude = kStartLongitude;
  integrate(0);
  fillOutputs();
}

void SimModel::setRcOverride(const std::array<uint16_t, 10>& channels, double t) {
  m_rcOverride = channels;
  m_rcOverrideAt = t;
}

const SimState& SimModel::advanceTo(double t) {
  // Small steps keep the drift integration smooth whatever the caller's pace.
  while (m_s.t < t) {
    const double dt = std::min(0.02, t - m_s.t);
    m_s.t += dt;
    integrate(dt);
  }
  fillOutputs();
  return m_s;
}

void SimModel::integrate(double dt) {
  SimState& s = m_s;
  const double t = s.t;
  if (s.armed) {
    // Two slow sines per axis give a smooth attitude that never quite repeats.
    s.roll = 4.0 * wave(t, 0.11) + 1.2 * wave(t, 0.37, 0.5);
    s.pitch = 3.0 * wave(t, 0.07, 1.0) + 1.0 * wave(t, 0.29);
    s.rollRate = 4.0 * waveRate(t, 0.11) + 1.2 * waveRate(t, 0.37, 0.5);
    s.pitchRate = 3.0 * waveRate(t, 0.07, 1.0) + 1.0 * waveRate(t, 0.29);
    s.yawRate = 6.0 + 2.0 * wave(t, 0.05);
    s.yaw = wrapDegrees(s.yaw + s.yawRate * dt);
    s.altSonar = 1.5 + 0.08 * wave(t, 0.13);
    // Tilt moves the craft; a light wind from the south-west adds a steady drift.
    s.velForward = -0.15 * s.pitch;
    s.velRight = 0.15 * s.roll;
    const double yawRad = s.yaw * kDegToRad;
    s.velNorth = s.velForward * std::cos(yawRad) - s.velRight * std::sin(yawRad) + 0.3;
    s.velEast = s.velForward * std::sin(yawRad) + s.velRight * std::cos(yawRad) + 0.2;
  } else {
    s.roll = 0.4;
    s.pitch = -0.3;
    s.rollRate = s.pitchRate = s.yawRate = 0;
    s.altSonar = 0.04;
    s.velForward = s.velRight = s.velNorth = s.velEast = 0;
  }
  if (s.armed && t >= m_fix3dAt) {
    if (!m_pathStarted) {
      m_pathStarted = true;
      m_homeLat = s.latitude;
      m_homeLon = s.longitude;
    }
    double n0, e0, n1, e1;
    const double tau = t - m_fix3dAt, h = 0.01;
    pathAt(tau, &n0, &e0);
    pathAt(tau + h, &n1, &e1);
    s.velNorth = (n1 - n0) / h;
    s.velEast = (e1 - e0) / h;
    s.latitude = m_homeLat + n0 / kMetresPerDegree;
    s.longitude = m_homeLon + e0 / (kMetresPerDegree * std::cos(m_homeLat * kDegToRad));
  } else {
    s.latitude += s.velNorth * dt / kMetresPerDegree;
    s.longitude += s.velEast * dt / (kMetresPerDegree * std::cos(s.latitude * kDegToRad));
  }
  s.current = s.armed ? 9.5 + 0.8 * wave(t, 0.13, kPi / 2) : 0.35;
  m_usedAh += s.current * dt / 3600.0;
}

int16_t SimModel::noise(int amplitude) {
  return static_cast<int16_t>(std::uniform_int_distribution<int>(-amplitude, amplitude)(m_rng));
}

void SimModel::fillOutputs() {
  SimState& s = m_s;
  const double r = s.roll * kDegToRad, p = s.pitch * kDegToRad, y = s.yaw * kDegToRad;
  s.acc = {clampI16(-std::sin(p) * kAccPerG + noise(4), -32768, 32767),
           clampI16(std::sin(r) * std::cos(p) * kAccPerG + noise(4), -32768, 32767),
           clampI16(std::cos(r) * std::cos(p) * kAccPerG + noise(4), -32768, 32767)};
  s.gyro = {clampI16(s.rollRate * kGyroPerDegS + noise(2), -32768, 32767),
            clampI16(s.pitchRate * kGyroPerDegS + noise(2), -32768, 32767),
            clampI16(s.yawRate * kGyroPerDegS + noise(2), -32768, 32767)};
  s.mag = {clampI16(280 * std::cos(y) + noise(2), -32768, 32767),
           clampI16(-280 * std::sin(y) + noise(2), -32768, 32767),
           clampI16(420 + noise(2), -32768, 32767)};
  s.altBaro = kGroundAltitude + s.altSonar + 0.02 * wave(s.t, 0.9);

  if (s.armed) {
    // Quad X mix: the attitude loop pushes against the tilt and its rate.
    const double thr = kHoverThrottle + 25.0 * wave(s.t, 0.13, kPi / 2);
    const double cr = 8.0 * s.roll + 1.5 * s.rollRate;
    const double cp = 8.0 * s.pitch + 1.5 * s.pitchRate;
    const double cy = 3.0 * (s.yawRate - 6.0);
    s.motor = {clampI16(thr - cr - cp + cy, 0, 1000),
               clampI16(thr + cr + cp + cy, 0, 1000),
               clampI16(thr + cr - cp - cy, 0, 1000),
               clampI16(thr - cr + cp - cy, 0, 1000),
               0,
               0,
               0,
               0};
    s.rc = {1540,
            static_cast<uint16_t>(std::lround(1500 + 8.0 * (s.yawRate - 6.0))),
            static_cast<uint16_t>(std::lround(1500 + 12.0 * s.roll)),
            static_cast<uint16_t>(std::lround(1500 + 12.0 * s.pitch)),
            2000,
            1500,
            1000,
            1000,
            1000,
            1000};
  } else {
    s.motor = {};
    s.rc = {1000, 1500, 1500, 1500, 1000, 1500, 1000, 1000, 1000, 1000};
  }
  if (m_rcOverrideAt >= 0 && s.t - m_rcOverrideAt <= kRcOverrideSeconds) s.rc = m_rcOverride;

  const double sag = 0.02 * s.current;
  s.voltage = std::max(kEmptyVoltage, kFullVoltage - kVoltsPerAh * m_usedAh - sag);
  s.groundSpeed = std::hypot(s.velNorth, s.velEast);
  // The receiver finds its satellites after start: no fix, then a 2-D fix, then the 3-D fix
  // it keeps, with the accuracy improving as it goes.
  if (s.t < m_fix3dAt / 2) {
    s.fixState = 0;
    s.satellites = static_cast<uint8_t>(2 + s.t);
    s.hac = 25.0;
    s.vac = 40.0;
  } else if (s.t < m_fix3dAt) {
    s.fixState = 2;
    s.satellites = static_cast<uint8_t>(6 + (s.t - m_fix3dAt / 2) / 2);
    s.hac = 4.5;
    s.vac = 9.0;
  } else {
    s.fixState = 3;
    s.satellites = static_cast<uint8_t>(12 + std::lround(wave(s.t, 0.01)));
    s.hac = 1.2 + 0.1 * wave(s.t, 0.02);
    s.vac = 1.8 + 0.1 * wave(s.t, 0.03);
  }
}

}  // namespace orv::sim
