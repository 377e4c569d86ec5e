#pragma once
#include <QPointF>
#include <QQuaternion>
#include <QRect>
#include <QString>
#include <QVector3D>
#include <cstdint>

/// The arithmetic of the "飞控状态" page, apart from its widgets.
namespace instrument {

/// Receiver channel 1000 … 2000 µs as a bar percentage: below 1000 gives 0, above 2000 gives
/// 100, between them (value − 1000) / 10 rounded with halves to even.
int receiverPercent(int32_t value);
/// Motor output 0 … 1000 as a percentage, value / 10 with halves to even; not clamped.
int motorPercent(int32_t value);

/// "姿态", "定高", "定点" for modes 1 … 3, "未知" for any other.
QString flightModeText(int32_t mode);
/// GPS fix state: 0 "NO", 2 "2D-FIX", 3 "3D-FIX", any other value as its number.
QString fixStateText(uint32_t sta);

/// Place of the attitude indicator in its panel of w × h pixels: a square of w − 10 when that
/// is less than h, else of h, never below 0, centred with halves to even.
QRect indicatorRect(int w, int h);

/// Turn of the model for roll, pitch and yaw (degrees): first yaw about z, then −pitch about
/// the turned x, then roll about the twice-turned y.
QQuaternion modelRotation(float roll, float pitch, float yaw);

/// Y turn (degrees) of the swinging product name after t seconds: 30° to 60° in five seconds
/// and back in five more, smoothly, forever.
float swingAngle(double seconds);

/// The orbiting camera: pivot `cameraz` turns about z, its child `camerax` tilts about x and
/// `Camera1` sits in the tilted frame, looking along its +y toward the model.
class CameraRig {
 public:
  static constexpr float kDesignOrbitZ = -20.0f;
  static constexpr float kDesignOrbitX = 25.0f;
  static constexpr float kShownOrbitZ = -2.0f;
  static const QVector3D kDesignCamera;

  /// Any button: remember where the drag starts.
  void mouseDown(const QPointF& at);
  /// One degree per pixel while the right button is held; otherwise nothing, not even the
  /// remembered point moves. True when the camera moved.
  bool mouseMove(const QPointF& at, bool rightHeld);
  /// A forward turn (positive delta) moves the camera toward the model, 0.4 units a notch.
  void wheel(int delta);

  float orbitZ = kDesignOrbitZ;      // `cameraz`, degrees about z
  float orbitX = kDesignOrbitX;      // `camerax`, degrees of tilt above the horizon
  QVector3D camera = kDesignCamera;  // `Camera1` in the tilted frame
  QPointF down;                      // `Down`

  struct Pose {
    QVector3D position, viewCenter, up;
  };
  /// Where the camera is and what it looks at, in scene coordinates.
  Pose pose() const;
};

}  // namespace instrument
