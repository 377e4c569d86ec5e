/*
 * Drives the companion camera program over two pipes and shows its tracking results. CameraSender
 * writes messages to the command pipe. CameraReceiver runs on its own thread, listens on the
 * result pipe and keeps the latest track. Each timer tick copies that track into the number boxes
 * and the scene, then sends the current tracking settings. Settings come from RX2SET.INI at
 * construction and are written back in FormClose, which also sends the close message. When the
 * result pipe cannot be listened on, the timer never starts and FormClose does nothing.
 */
#include "CameraPage.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>

#include "CameraScene.h"
#include "FilePath.h"
#include "IniFile.h"
#include "LinkServices.h"
#include "NumericEdit.h"
#include "OnOffSlider.h"
#include "RadioGroup.h"
#include "UiMessages.h"

namespace {

// Object-name patterns in bar order; %1 becomes the target number, 1 or 2.
const char* const kBarNames[6] = {"h%1_min", "h%1_max", "s%1_min", "s%1_max", "v%1_min", "v%1_max"};
const char* const kBarCaptions[6] = {"1-MIN", "1-MAX", "2-MIN", "2-MAX", "3-MIN", "3-MAX"};
// INI keys in bar order: channel n's MIN then MAX.
const char* const kBarKeys[6] = {"1-MIN", "1-MAX", "2-MIN", "2-MAX", "3-MIN", "3-MAX"};

QByteArray toBytes(const std::vector<uint8_t>& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<int>(v.size()));
}

// A display-only box for a received whole number, with no step buttons.
NumericEdit* resultBox(const char* name, QWidget* parent) {
  auto* e = new NumericEdit(parent);
  e->setObjectName(name);
  e->setDisplayFormat("0");
  e->setRange(-1e9, 1e9);
  e->setReadOnly(true);
  e->setButtonSymbols(QAbstractSpinBox::NoButtons);
  return e;
}

}  // namespace

CameraPage::CameraPage(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_cam");
  // The companion folder lies beside the executable; the macro's text is joined to "/" at compile
  // time.
  m_companionDir = QCoreApplication::applicationDirPath() + QStringLiteral("/" ORV_COMPANION_DIR);
  buildUi();
  loadSettings();

  m_sender = new CameraSender(cameraPipeName(orv::cam::kCommandPipe), this);
  // After each send the status shows its outcome, and the cadence is picked again because
  // answered() may have changed.
  connect(m_sender, &CameraSender::finished, this, [this](const QString& status) {
    setStatus(status);
    pickCadence();
  });

  // The receiver has no parent so that it can move to its thread; the destructor deletes it after
  // that thread has ended.
  m_receiver = new CameraReceiver(cameraPipeName(orv::cam::kResultPipe));
  m_receiver->moveToThread(&m_receiverThread);
  m_receiverThread.setObjectName("PipeServer_rx_thread");
  m_receiverThread.start();
  int code = 0;
  // listen runs on the receiver's thread while the constructor waits, so code may be captured by
  // reference and is set when the call returns.
  QMetaObject::invokeMethod(
      m_receiver, [this, &code] { code = m_receiver->listen(); }, Qt::BlockingQueuedConnection);
  connect(m_receiver, &CameraReceiver::problem, this, [this](const QString& text) {
    setStatus(text);
    AddLog(text);
  });
  // Returning here leaves the timer stopped, and m_serverFailed makes FormClose return at once.
  if (code != 0) {
    // Another copy of the program holds the result pipe: this copy must end before any of
    // its timers or close paths can reach that copy's camera program.
    m_serverFailed = true;
    showMessage(this, MessageKind::Error, QStringLiteral("Server 建立失败! %1").arg(code));
    return;
  }

  tim_sendcommand.setObjectName("tim_sendcommand");
  tim_sendcommand.setInterval(kTick);
  // pickCadence later switches between kTick and kIdleTick.
  tim_sendcommand.setTimerType(Qt::PreciseTimer);
  connect(&tim_sendcommand, &QTimer::timeout, this, &CameraPage::tim_sendcommandTimer);
  tim_sendcommand.start();
}

CameraPage::~CameraPage() {
  // The timer stops first, so that no tick reads the receiver while it is being stopped.
  tim_sendcommand.stop();
  if (m_receiverThread.isRunning()) {
    // stop runs on the receiver's own thread, and the destructor waits for it before ending the
    // thread and deleting the receiver.
    QMetaObject::invokeMethod(
        m_receiver, [this] { m_receiver->stop(); }, Qt::BlockingQueuedConnection);
    m_receiverThread.quit();
    m_receiverThread.wait();
  }
  delete m_receiver;
}

void CameraPage::buildUi() {
  auto* root = new QHBoxLayout(this);

  RzPageControl1 = new QTabWidget(this);
  RzPageControl1->setObjectName("RzPageControl1");
  auto* tab = new QWidget;
  auto* tabLayout = new QVBoxLayout(tab);
  RzPageControl1->addTab(tab, QStringLiteral("目标追踪1"));
  for (int t = 0; t < 2; ++t) {
    auto* group = new QGroupBox(
        t == 0 ? QStringLiteral("追踪目标1-颜色设置") : QStringLiteral("追踪目标2-颜色设置"), tab);
    auto* grid = new QGridLayout(group);
    auto& bars = t == 0 ? bars1 : bars2;
    for (int i = 0; i < 6; ++i) {
      auto* bar = new QSlider(Qt::Horizontal, group);
      bar->setObjectName(QStringLiteral("AdvTrackBar_") + QString(kBarNames[i]).arg(t + 1));
      bar->setRange(0, 255);
      // Odd indices are maxima and start at 255; even indices are minima and start at 0.
      bar->setValue(i % 2 ? 255 : 0);
      auto* value = new QLabel(QString::number(bar->value()), group);
      value->setMinimumWidth(28);
      // The label beside each bar follows its value.
      connect(bar, &QSlider::valueChanged, value, qOverload<int>(&QLabel::setNum));
      grid->addWidget(new QLabel(kBarCaptions[i], group), i, 0);
      grid->addWidget(bar, i, 1);
      grid->addWidget(value, i, 2);
      bars[i] = bar;
    }
    auto* slider = new OnOffSlider(group);
    slider->setObjectName(t == 0 ? "sSlider_obj1_by" : "sSlider_obj2_by");
    (t == 0 ? sSlider_obj1_by : sSlider_obj2_by) = slider;
    grid->addWidget(new QLabel(QStringLiteral("边缘优化"), group), 6, 0);
    grid->addWidget(slider, 6, 1, Qt::AlignLeft);
    tabLayout->addWidget(group);
  }
  tabLayout->addStretch();
  auto* left = new QVBoxLayout;
  left->addWidget(RzPageControl1, 1);
  root->addLayout(left, 1);

  auto* right = new QVBoxLayout;
  dxScene1 = new CameraScene(this);
  dxScene1->setObjectName("dxScene1");
  dxScene1->setFixedSize(419, 419);
  right->addWidget(dxScene1, 0, Qt::AlignHCenter);

  auto* numbers = new QGridLayout;
  nbe_obj1_x = resultBox("nbe_obj1_x", this);
  nbe_obj1_y = resultBox("nbe_obj1_y", this);
  nbe_obj2_x = resultBox("nbe_obj2_x", this);
  nbe_obj2_y = resultBox("nbe_obj2_y", this);
  nbe_window_width = resultBox("nbe_window_width", this);
  nbe_window_height = resultBox("nbe_window_height", this);
  numbers->addWidget(new QLabel(QStringLiteral("坐标1"), this), 0, 0);
  numbers->addWidget(nbe_obj1_x, 0, 1);
  numbers->addWidget(nbe_obj1_y, 0, 2);
  numbers->addWidget(new QLabel(QStringLiteral("坐标2"), this), 1, 0);
  numbers->addWidget(nbe_obj2_x, 1, 1);
  numbers->addWidget(nbe_obj2_y, 1, 2);
  numbers->addWidget(new QLabel(QStringLiteral("场景宽"), this), 2, 0);
  numbers->addWidget(nbe_window_width, 2, 1);
  numbers->addWidget(new QLabel(QStringLiteral("场景高"), this), 2, 2);
  numbers->addWidget(nbe_window_height, 2, 3);
  right->addLayout(numbers);

  RzRadioGroup_show = new RadioGroup(
      QStringLiteral("显示"),
      {QStringLiteral("原始图像"), QStringLiteral("目标1设置"), QStringLiteral("目标2设置")}, 3,
      this);
  RzRadioGroup_show->setObjectName("RzRadioGroup_show");
  RzRadioGroup_show->setItemIndex(0);
  RzRadioGroup_cam_num = new RadioGroup(QStringLiteral("摄像头"),
                                        {QStringLiteral("摄像头0"), QStringLiteral("摄像头1"),
                                         QStringLiteral("摄像头2"), QStringLiteral("摄像头3")},
                                        4, this);
  RzRadioGroup_cam_num->setObjectName("RzRadioGroup_cam_num");
  RzRadioGroup_cam_num->setItemIndex(0);
  RzRadioGroup_fbl =
      new RadioGroup(QStringLiteral("分辨率"),
                     {"320*240", "640*480", "800*600", "1280*800", "1920*1080"}, 5, this);
  RzRadioGroup_fbl->setObjectName("RzRadioGroup_fbl");
  RzRadioGroup_fbl->setItemIndex(0);
  left->addWidget(RzRadioGroup_show);
  left->addWidget(RzRadioGroup_cam_num);
  left->addWidget(RzRadioGroup_fbl);

  auto* buttons = new QHBoxLayout;
  btn_open_cam = new QPushButton(QStringLiteral("打开摄像头"), this);
  btn_open_cam->setObjectName("btn_open_cam");
  btn_set_wh = new QPushButton(QStringLiteral("设置摄像头"), this);
  btn_set_wh->setObjectName("btn_set_wh");
  connect(btn_open_cam, &QPushButton::clicked, this, &CameraPage::btn_open_camClick);
  connect(btn_set_wh, &QPushButton::clicked, this, &CameraPage::btn_set_whClick);
  buttons->addWidget(btn_open_cam);
  buttons->addWidget(btn_set_wh);
  right->addLayout(buttons);

  lbl_pipiestates = new QLabel(this);
  lbl_pipiestates->setObjectName("lbl_pipiestates");
  right->addWidget(lbl_pipiestates);
  right->addStretch();
  root->addLayout(right);
}

void CameraPage::loadSettings() {
  // The same file also holds other pages' sections.
  orv::IniFile ini(orv::filePath(m_host.state().PROGRAM_DATA_FILE + "RX2SET.INI"));
  for (int t = 0; t < 2; ++t) {
    const std::string prefix = "OBJ" + std::to_string(t + 1) + "-";
    auto& bars = t == 0 ? bars1 : bars2;
    for (int i = 0; i < 6; ++i)
      bars[i]->setValue(ini.readInteger("CAMSET", prefix + kBarKeys[i], i % 2 ? 255 : 0));
  }
  sSlider_obj1_by->setOn(ini.readBool("CAMSET", "OBJ1_BY", false));
  sSlider_obj2_by->setOn(ini.readBool("CAMSET", "OBJ2_BY", false));
}

void CameraPage::saveSettings() {
  // Read the file afresh: the advanced receive page keeps its own sections in it.
  orv::IniFile ini(orv::filePath(m_host.state().PROGRAM_DATA_FILE + "RX2SET.INI"));
  for (int t = 0; t < 2; ++t) {
    const std::string prefix = "OBJ" + std::to_string(t + 1) + "-";
    const auto& bars = t == 0 ? bars1 : bars2;
    // Keys are written as 1-MIN, 2-MIN, 3-MIN, then 1-MAX, 2-MAX, 3-MAX.
    for (int i : {0, 2, 4, 1, 3, 5})
      ini.writeInteger("CAMSET", prefix + kBarKeys[i], bars[i]->value());
  }
  ini.writeBool("CAMSET", "OBJ1_BY", sSlider_obj1_by->isOn());
  ini.writeBool("CAMSET", "OBJ2_BY", sSlider_obj2_by->isOn());
  std::string error;
  // A failed save is logged and also noted in the shared state with the file path and the error.
  if (!ini.save(&error)) {
    AddLog(QStringLiteral("设置文件RX2SET.INI保存失败：") + QString::fromStdString(error));
    noteSaveFailure(m_host.state(), QString::fromStdString(ini.path()),
                    QString::fromStdString(error));
  }
}

orv::cam::TrackingSettings CameraPage::trackingSettings() const {
  orv::cam::TrackingSettings s;
  // An item index of -1 (nothing chosen) becomes 0 before it is narrowed to one byte.
  s.display = static_cast<uint8_t>(qMax(0, RzRadioGroup_show->itemIndex()));
  for (int i = 0; i < 6; ++i) {
    // The bars range over 0 … 255, so each value fits in one byte.
    s.target[0].bounds[i] = static_cast<uint8_t>(bars1[i]->value());
    s.target[1].bounds[i] = static_cast<uint8_t>(bars2[i]->value());
  }
  s.target[0].edgeOptimise = sSlider_obj1_by->isOn();
  s.target[1].edgeOptimise = sSlider_obj2_by->isOn();
  return s;
}

orv::cam::CameraSetup CameraPage::cameraSetup() const {
  const orv::cam::Resolution r = orv::cam::resolutionForItem(RzRadioGroup_fbl->itemIndex());
  // The camera index is clamped to 0 the same way; the width and height come from the chosen
  // resolution item.
  return {static_cast<uint8_t>(qMax(0, RzRadioGroup_cam_num->itemIndex())), r.width, r.height};
}

CameraTrack CameraPage::latestTrack() const { return m_receiver->latest(); }

void CameraPage::setStatus(const QString& text) { lbl_pipiestates->setText(text); }

void CameraPage::sendMessage(const std::vector<uint8_t>& message) {
  // One message at a time: while the companion has not taken the last one, this one waits
  // for a later tick instead of stalling the interface.
  if (!m_sender->send(toBytes(message))) setStatus(QStringLiteral("发送数据连接忙，本次未发送"));
}

void CameraPage::btn_open_camClick() {
  const int cam = RzRadioGroup_cam_num->itemIndex();
  // No camera chosen: nothing is started.
  if (cam < 0) return;
#ifdef Q_OS_WIN
  const QString file = QStringLiteral("ORV_CAM.exe");
#else
  const QString file = QStringLiteral("ORV_CAM");
#endif
  // For example, camera 2 gives the parameter "-CAM2".
  const QString params = QStringLiteral("-CAM%1").arg(cam);
  // A packaged companion is run where the package put it, so that nothing executable has to be
  // written into the user's documents.
  const QFileInfo installed(m_companionDir + QLatin1Char('/') + file);
  // The packaged file is used only when the folder is known and the file exists and is executable;
  // otherwise the companion is extracted from the resources and run.
  if (!m_companionDir.isEmpty() && installed.isFile() && installed.isExecutable()) {
    m_host.runProgram(installed.absoluteFilePath(), params);
    return;
  }
  m_host.ExtractResAndRUN("EXEFILE", "ORV_CAM", file, true, params);
}

void CameraPage::btn_set_whClick() { sendMessage(orv::cam::buildCameraSetup(cameraSetup())); }

void CameraPage::tim_sendcommandTimer() {
  const CameraTrack t = m_receiver->latest();
  const orv::cam::TrackingResult& r = t.result;
  // A box given its own value again would still format and lay out its text.
  for (const auto& [box, v] : {std::pair{nbe_obj1_x, r.x1},
                               {nbe_obj1_y, r.y1},
                               {nbe_obj2_x, r.x2},
                               {nbe_obj2_y, r.y2},
                               {nbe_window_width, r.sceneW},
                               {nbe_window_height, r.sceneH}})
    if (box->value() != v) box->setValue(v);
  // A zero scene size would divide by zero, so the previous position is kept then. For example, x1
  // = 160 in a 320-wide scene gives 5.0, and y1 = 120 in a 240-high scene gives -5.0, since y is
  // negated.
  if (r.sceneW > 0 && r.sceneH > 0) {
    m_carrierPos.setX(r.x1 * 10.0f / r.sceneW);
    m_carrierPos.setY(-(r.y1 * 10.0f / r.sceneH));
  }
  m_carrierAngle = t.angle;
  dxScene1->setCarrier(m_carrierPos, m_carrierAngle);
  // The settings go out on every tick, so a moved bar reaches the companion within one tick.
  sendMessage(orv::cam::buildTrackingSettings(trackingSettings()));
}

void CameraPage::FormClose(QObject*, int&) {
  // m_closed makes the close run only once; a page whose pipe failed sends nothing, so it cannot
  // reach the camera program of the other copy.
  if (m_serverFailed || m_closed) return;
  m_closed = true;
  tim_sendcommand.stop();
  // The close message is sent at once, waiting up to 500 ms, and its outcome text is shown.
  setStatus(m_sender->sendNow(toBytes(orv::cam::buildClose()), 500));
  saveSettings();
}

void CameraPage::pickCadence() {
  // While no companion answers and nobody looks, once a second is enough to find one that
  // starts; the boxes and the companion otherwise get a tick every 50 ms.
  const int interval = isVisible() || m_sender->answered() ? kTick : kIdleTick;
  // Setting the interval of a running QTimer restarts it, so the interval is set only when it
  // differs.
  if (tim_sendcommand.interval() != interval) tim_sendcommand.setInterval(interval);
}

void CameraPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The scene renders only while the page is visible.
  dxScene1->setRendering(true);
  pickCadence();
}

void CameraPage::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  dxScene1->setRendering(false);
  pickCadence();
}
