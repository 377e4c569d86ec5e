#pragma once
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>

#include "PageHost.h"

class QAbstractButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSplitter;
class AttitudeIndicator;
class GradientBar;
class InstrumentScene;
class NumericEdit;
class SlidingScale;

/// The "飞控状态" page: the turning 3-D model, the attitude and heading indicator with the
/// altitude scale, and the flight-controller state, receiver, motors, sensors and GPS, all
/// copied from the telemetry state every 50 ms while this page is the active tab.
class InstrumentPage : public QWidget {
  Q_OBJECT
 public:
  explicit InstrumentPage(PageHost& host, QWidget* parent = nullptr);

  void tim_uiTimer();
  void FormShow();
  void RzSizePanel1Resize();
  void RzLabel19DblClick();
  void RzLabel22DblClick();
  void RzLabel27DblClick();

  QTimer tim_ui;
  InstrumentScene* dxScene1 = nullptr;
  QSplitter* RzSplitter = nullptr;
  QWidget* RzSizePanel1 = nullptr;
  QWidget* RzPanel_dpy = nullptr;
  QWidget* RzPanel_alt = nullptr;
  AttitudeIndicator* AbVCInd = nullptr;
  SlidingScale* iSlidingScale_alt_prs = nullptr;

  /// Shown above the instruments while the telemetry is not live; they are greyed meanwhile.
  QLabel* lbl_nodata = nullptr;
  QLabel* RzLabel_flymodel = nullptr;
  QLabel* RzLabel_armed = nullptr;
  QLabel* RzLabel_gps_sta = nullptr;
  QLabel* RzLabel_fast_alt = nullptr;
  QLabel* RzLabel_fast_speed_hor = nullptr;
  QLabel* RzLabel_fast_speed_ver = nullptr;
  QLabel* RzLabel_fast_rol = nullptr;
  QLabel* RzLabel_fast_pit = nullptr;
  QLabel* RzLabel_fast_yaw = nullptr;

  // Receiver rows THR, YAW, ROL, PIT, AUX1 … AUX6; motor rows M1 … M8.
  std::array<GradientBar*, 10> prs_rc{};
  std::array<NumericEdit*, 10> nbe_rc{};
  std::array<GradientBar*, 8> prs_moto{};
  std::array<NumericEdit*, 8> nbe_moto{};

  QLabel* RzLabel19 = nullptr;  // "ACC-X"
  QLabel* RzLabel22 = nullptr;  // "GYR-X"
  QLabel* RzLabel27 = nullptr;  // "MAG-X"
  NumericEdit* nbe_acc_x = nullptr;
  NumericEdit* nbe_acc_y = nullptr;
  NumericEdit* nbe_acc_z = nullptr;
  NumericEdit* nbe_gyr_x = nullptr;
  NumericEdit* nbe_gyr_y = nullptr;
  NumericEdit* nbe_gyr_z = nullptr;
  NumericEdit* nbe_mag_x = nullptr;
  NumericEdit* nbe_mag_y = nullptr;
  NumericEdit* nbe_mag_z = nullptr;
  NumericEdit* nbe_alt_prs = nullptr;
  NumericEdit* nbe_alt_csb = nullptr;
  NumericEdit* nbe_speed_x = nullptr;
  NumericEdit* nbe_speed_y = nullptr;
  NumericEdit* nbe_speed_z = nullptr;
  NumericEdit* nbe_votage = nullptr;
  NumericEdit* nbe_current = nullptr;

  NumericEdit* nbe_gps_lng = nullptr;
  NumericEdit* nbe_gps_lat = nullptr;
  QLineEdit* edt_gps_sta = nullptr;
  NumericEdit* nbe_gps_alt = nullptr;
  NumericEdit* nbe_gps_speed = nullptr;
  NumericEdit* nbe_gps_svnum = nullptr;
  NumericEdit* nbe_gps_spjd = nullptr;
  NumericEdit* nbe_gps_czjd = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildSidePanel();
  QWidget* buildBottomStrip();
  QWidget* m_bottomStrip = nullptr;
  QGroupBox* buildStateGroup();
  QGroupBox* buildReceiverGroup();
  QGroupBox* buildMotorGroup();
  QGroupBox* buildSensorGroup();
  QGroupBox* buildGpsGroup();
  NumericEdit* numberBox(const QString& name, const QString& format, int width = 0);

  PageHost& m_host;
  bool m_shown = false;
};
