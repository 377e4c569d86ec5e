/*
 * Computes the numbers behind the flight-status page: bar percentages and texts from telemetry,
 * the square of the attitude indicator, the model's rotation, a swinging title angle and an orbit
 * camera moved by the mouse. CameraRig keeps its orbit angles, camera offset and last mouse point
 * as plain fields. mouseDown must come before mouseMove so the first drag step is measured from
 * the press point, and pose() derives the scene-space camera from the fields whenever it is asked.
 */
#include "InstrumentMath.h"

#include <algorithm>
#include <cmath>

#include "NumberFormat.h"

namespace instrument {

const QVector3D CameraRig::kDesignCamera(-0.562f, -18.447f, 4.791f);

int receiverPercent(int32_t value) {
  if (value < 1000) return 0;
  if (value > 2000) return 100;
  // Rounding halves to even: 1505 gives 50.5 → 50, 1515 gives 51.5 → 52.
  return static_cast<int>(orv::roundHalfEven((value - 1000) / 10.0));
}

int motorPercent(int32_t value) { return static_cast<int>(orv::roundHalfEven(value / 10.0)); }

QString flightModeText(int32_t mode) {
  switch (mode) {
    case 1:
      return QStringLiteral("姿态");
    case 2:
      return QStringLiteral("定高");
    case 3:
      return QStringLiteral("定点");
    default:
      return QStringLiteral("未知");
  }
}

QString fixStateText(uint32_t sta) {
  switch (sta) {
    case 0:
      return QStringLiteral("NO");
    case 2:
      return QStringLiteral("2D-FIX");
    case 3:
      return QStringLiteral("3D-FIX");
    default:
      return QString::number(sta);
  }
}

QRect indicatorRect(int w, int h) {
  // For 300 × 200, 290 < 200 fails so the side is 200, left (300 − 200) / 2 = 50, top 0; for w = 5
  // the side would be −5 and is clamped to 0.
  const int side = std::max(0, w - 10 < h ? w - 10 : h);
  const int left = static_cast<int>(orv::roundHalfEven((w - side) / 2.0));
  const int top = static_cast<int>(orv::roundHalfEven((h - side) / 2.0));
  return QRect(left, top, side, side);
}

QQuaternion modelRotation(float roll, float pitch, float yaw) {
  // Each turn is about the model's own axes as the previous ones left them, so the product
  // runs left to right in the order the turns are made.
  return QQuaternion::fromAxisAndAngle(0, 0, 1, yaw) *
         QQuaternion::fromAxisAndAngle(1, 0, 0, -pitch) *
         QQuaternion::fromAxisAndAngle(0, 1, 0, roll);
}

float swingAngle(double seconds) {
  constexpr double kPi = 3.14159265358979323846;
  // The phase runs from 0 to 2π every 10 s: at 0 s the cosine is 1, giving 30°, and at 5 s it is
  // −1, giving 60°.
  const double phase = std::fmod(seconds, 10.0) / 5.0 * kPi;
  return static_cast<float>(45.0 - 15.0 * std::cos(phase));
}

void CameraRig::mouseDown(const QPointF& at) { down = at; }

bool CameraRig::mouseMove(const QPointF& at, bool rightHeld) {
  if (!rightHeld) return false;
  // Horizontal movement turns about z and vertical movement tilts, one degree per pixel; down
  // moves along so each step counts only the new movement.
  orbitZ += static_cast<float>(at.x() - down.x());
  orbitX += static_cast<float>(at.y() - down.y());
  down = at;
  return true;
}

// A standard 120-step notch gives 120 / 30 × 0.1 = 0.4 units along the tilted frame's +y.
void CameraRig::wheel(int delta) { camera += QVector3D(0, 1, 0) * (delta / 30.0f * 0.1f); }

CameraRig::Pose CameraRig::pose() const {
  // A positive tilt lifts the camera above the model and points it down by as much.
  const QQuaternion turn = QQuaternion::fromAxisAndAngle(0, 0, 1, orbitZ) *
                           QQuaternion::fromAxisAndAngle(1, 0, 0, -orbitX);
  Pose p;
  p.position = turn.rotatedVector(camera);
  // The view centre is one unit ahead of the camera along its own +y, turned with it, so the
  // camera always looks along the turned +y.
  p.viewCenter = turn.rotatedVector(camera + QVector3D(0, 1, 0));
  p.up = turn.rotatedVector(QVector3D(0, 0, 1));
  return p;
}

}  // namespace instrument
