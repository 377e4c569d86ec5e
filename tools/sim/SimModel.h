#pragma once
#include <array>
#include <cstdint>
#include <random>

namespace orv::sim {

/// One instant of the simulated quadcopter: attitude and position in natural units, sensors,
/// receiver channels and motor outputs in the raw units the flight controller sends.
struct SimState {
  double t = 0;  // seconds since start
  bool armed = true;
  double roll = 0, pitch = 0, yaw = 0;              // degrees, yaw in (-180, 180]
  double rollRate = 0, pitchRate = 0, yawRate = 0;  // degrees per second
  double altSonar = 0;                              // metres above ground
  double altBaro = 0;                               // metres above sea level
  double velForward = 0, velRight = 0;              // m/s in the body frame
  double velNorth = 0, velEast = 0;                 // m/s over ground
  std::array<int16_t, 3> acc{}, gyro{}, mag{};      // raw counts
  std::array<uint16_t, 10> rc{};                    // THR, YAW, ROL, PIT, AUX1 … AUX6
  std::array<int16_t, 8> motor{};                   // 0 … 1000
  double voltage = 0, current = 0;                  // V, A
  double latitude = 0, longitude = 0;               // degrees
  double groundSpeed = 0;                           // m/s
  double hac = 0, vac = 0;                          // GPS accuracy, metres
  uint8_t fixState = 3, satellites = 12;
};

/// A quadcopter that hovers, turns slowly and drifts with the wind until its GPS has a 3-D
/// fix; from then on it flies a closed figure eight through the place of that fix (home).
/// Time only moves forward; the sensor noise comes from its own seeded generator so that
/// runs repeat.
class SimModel {
 public:
  SimModel(uint32_t seed, bool armed, double fix3dAt = 8.0);

  /// Receiver channels sent by the ground station; they replace the model's own sticks for a
  /// second after the time t at which they arrived.
  void setRcOverride(const std::array<uint16_t, 10>& channels, double t);

  /// Moves the model forward to time t (seconds) and returns its state there.
  const SimState& advanceTo(double t);
  const SimState& state() const { return m_s; }

 private:
  void integrate(double dt);
  void fillOutputs();
  int16_t noise(int amplitude);

  SimState m_s;
  std::mt19937 m_rng;
  double m_usedAh = 0;
  std::array<uint16_t, 10> m_rcOverride{};
  double m_rcOverrideAt = -1;
  double m_fix3dAt;
  bool m_pathStarted = false;
  double m_homeLat = 0, m_homeLon = 0;
};

}  // namespace orv::sim
