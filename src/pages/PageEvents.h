#pragma once
#include <QObject>

/// What the window tells every page, and what pages ask of each other, without any page
/// holding another page or the window: pages connect to the signals they care about.
class PageEvents : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  enum Calibration { Accelerometer, Gyroscope, Magnetometer };

 signals:
  /// The 50 ms status step: pending view text goes on screen, live charts follow.
  void step();
  /// A live link opened (by the user or by a reopen): what belongs to one link starts over.
  void linkOpened();
  /// "清除缓存": counters, received views and waves are cleared.
  void cleared();
  /// The decoded state was forgotten (a replay started or seeked).
  void receiveRestarted();
  /// A calibration is asked for (the instrument page's captions); the settings page runs it.
  void calibrationRequested(PageEvents::Calibration which);
};
