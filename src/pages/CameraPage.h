#pragma once
#include <QByteArray>
#include <QThread>
#include <QTimer>
#include <QVector3D>
#include <QWidget>
#include <array>

#include "CameraMessages.h"
#include "CameraPipes.h"
#include "PageHost.h"

class QLabel;
class QPushButton;
class QSlider;
class QTabWidget;
class NumericEdit;
class OnOffSlider;
class RadioGroup;
class CameraScene;

/// The "CAM" page: colour thresholds of two targets sent every 50 ms to the companion
/// tracking program, whose results are shown as numbers and as a model on a grid.
class CameraPage : public QWidget {
  Q_OBJECT
 public:
  explicit CameraPage(PageHost& host, QWidget* parent = nullptr);
  ~CameraPage() override;
  /// The result pipe could not be taken (another copy holds it); the program must end.
  bool serverFailed() const { return m_serverFailed; }
  void FormClose(QObject* sender, int& action);

  void btn_open_camClick();
  void btn_set_whClick();
  void tim_sendcommandTimer();

  orv::cam::TrackingSettings trackingSettings() const;
  orv::cam::CameraSetup cameraSetup() const;
  /// Position and z turn (degrees) of the model's carrier on the 10 × 10 grid.
  QVector3D carrierPosition() const { return m_carrierPos; }
  float carrierAngle() const { return m_carrierAngle; }
  CameraTrack latestTrack() const;
  /// Where an installed companion lives: ../libexec/orvgs beside the program. One found there
  /// runs as it is; otherwise the program's own copy is written into the data folder.
  QString companionDir() const { return m_companionDir; }
  void setCompanionDir(const QString& dir) { m_companionDir = dir; }
  /// The receiver (for tests that feed reads directly).
  CameraReceiver* receiver() const { return m_receiver; }

  // Target 1 and 2: h/s/v min/max bars, in wire order per target.
  std::array<QSlider*, 6> bars1{};
  std::array<QSlider*, 6> bars2{};
  QTabWidget* RzPageControl1 = nullptr;
  OnOffSlider* sSlider_obj1_by = nullptr;
  OnOffSlider* sSlider_obj2_by = nullptr;
  RadioGroup* RzRadioGroup_show = nullptr;
  RadioGroup* RzRadioGroup_cam_num = nullptr;
  RadioGroup* RzRadioGroup_fbl = nullptr;
  NumericEdit* nbe_obj1_x = nullptr;
  NumericEdit* nbe_obj1_y = nullptr;
  NumericEdit* nbe_obj2_x = nullptr;
  NumericEdit* nbe_obj2_y = nullptr;
  NumericEdit* nbe_window_width = nullptr;
  NumericEdit* nbe_window_height = nullptr;
  QPushButton* btn_open_cam = nullptr;
  QPushButton* btn_set_wh = nullptr;
  QLabel* lbl_pipiestates = nullptr;
  QTimer tim_sendcommand;
  static constexpr int kTick = 50, kIdleTick = 1000;  // ms: shown or answered; hidden, alone

  /// Writes the thresholds into their section of the shared settings file.
  void saveSettings();

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void buildUi();
  void loadSettings();
  void sendMessage(const std::vector<uint8_t>& message);
  void setStatus(const QString& text);
  void pickCadence();

  PageHost& m_host;
  CameraSender* m_sender = nullptr;
  CameraReceiver* m_receiver = nullptr;
  QThread m_receiverThread;
  CameraScene* dxScene1 = nullptr;
  bool m_serverFailed = false;
  bool m_closed = false;
  QString m_companionDir;
  QVector3D m_carrierPos{5, -5, 0};
  float m_carrierAngle = 0;
};
