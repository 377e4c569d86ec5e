/*
 * Builds the flight-control page: ten channel sliders on the left and, on the right, a grid of
 * per-channel settings saved in an INI file under the host's program-data path. Each stick channel
 * has an axis letter and a reverse check; each aux channel also has a stick-or-button mode and a
 * button name. A precise timer polls the joystick, moves each slider from its axis or from a
 * consumed button press, and sends the sliders as an RC data frame while the host's flight-control
 * switch is on, unless an upgrade hold stops it. While the page sits behind another page of a
 * visible window and the switch is off, the timer slows and skips all reading.
 */
#include "FlightControlPage.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <algorithm>

#include "FilePath.h"
#include "IniFile.h"
#include "JoystickAxes.h"
#include "JoystickInput.h"
#include "LinkServices.h"
#include "RadioGroup.h"
#include "RcControl.h"
#include "UpgradeHold.h"
#include "UplinkSend.h"

namespace {

// Appended to the host's program-data path by iniPath; both LoadControlSet and SaveControlSet open
// this one file.
constexpr const char* kIniFile = "ControlSet.INI";
constexpr const char* kSection = "CONTROL";
// Lower-case channel names used only in widget object names; index k is channel k of the frame.
constexpr const char* kNames[orv::kRcChannels] = {"thr",  "yaw",  "rol",  "pit",  "aux1",
                                                  "aux2", "aux3", "aux4", "aux5", "aux6"};
// Upper-case keys used as row captions and as the prefix of every INI key, giving keys such as
// THR_JOY, AUX3_BTN, PIT_F and AUX1_TYPE.
constexpr const char* kKeys[orv::kRcChannels] = {"THR",  "YAW",  "ROL",  "PIT",  "AUX1",
                                                 "AUX2", "AUX3", "AUX4", "AUX5", "AUX6"};
// Axis letters in item order: X, Y, Z axes, then the X, Y, Z rotation axes.
const QStringList kAxisItems = {"X", "Y", "Z", "R", "U", "V"};

// Form defaults (before the file is read) and file defaults; they differ in the control mode.
constexpr int kFormAxis[orv::kRcChannels] = {1, 0, 2, 3, 0, 0, 0, 0, 0, 0};
// Only the four stick channels are listed and the rest are zero-initialised; every read is also
// guarded by k < kSticks, so all aux channels start unreversed while THR and PIT start reversed.
constexpr bool kFormReverse[orv::kRcChannels] = {true, false, false, true};
// Used for a missing *_TYPE key, while the form first sets every aux channel to stick mode (index
// 0); LoadControlSet always runs, so with no file every aux channel ends in button mode.
constexpr int kFileModeDefault = 1;  // button mode

/// The values 1000 … 2000 under a slider's tick marks.
class TickScale : public QWidget {
 public:
  explicit TickScale(QWidget* parent) : QWidget(parent) { setFixedHeight(14); }

 protected:
  // Places each value linearly between the two handle insets, with 1000 as the width of the 1000 …
  // 2000 range: in a 220-pixel widget, 1500 lands at 10 + 200 × 0.5 = 110, the centre.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 0.8);
    p.setFont(f);
    const int handle = 10;  // the slider's handle keeps the ends this far in
    for (int v = orv::RC_MIN; v <= orv::RC_MAX; v += 250) {
      const double x = handle + (width() - 2 * handle) * double(v - orv::RC_MIN) / 1000.0;
      // Each label gets a 40-pixel box centred on its tick, so the end labels reach 20 pixels past
      // their ticks on either side.
      p.drawText(QRectF(x - 20, 0, 40, height()), Qt::AlignCenter, QString::number(v));
    }
  }
};

// Editable boxes with a fixed item list: the user may type, and typedIndex and selectItem turn the
// shown text into an item index or an empty box.
QComboBox* editableBox(QWidget* parent, const QString& name, const QStringList& items) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setEditable(true);
  box->addItems(items);
  // Typed text selects; it never adds items.
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setMinimumWidth(90);
  return box;
}

/// N of the exact forms "Button1" … "Button20", or 0.
int buttonNumber(const QString& text) {
  if (!text.startsWith(QLatin1String("Button"))) return 0;
  bool ok = false;
  // mid(6) drops "Button"; comparing the rest with the number's own spelling rejects forms that
  // toInt accepts but that are not exact, such as "Button07".
  const int n = text.mid(6).toInt(&ok);
  if (!ok || n < 1 || n > JoystickInput::kButtons || text.mid(6) != QString::number(n)) return 0;
  return n;
}

/// What the page calls an axis of a Linux event device.
QString axisKindName(int code) {
  switch (code) {
    case orv::kAbsX:
      return QStringLiteral("X轴");
    case orv::kAbsY:
      return QStringLiteral("Y轴");
    case orv::kAbsZ:
      return QStringLiteral("Z轴");
    case orv::kAbsRx:
      return QStringLiteral("X旋转");
    case orv::kAbsRy:
      return QStringLiteral("Y旋转");
    case orv::kAbsRz:
      return QStringLiteral("Z旋转");
    case orv::kAbsThrottle:
      return QStringLiteral("油门");
    case orv::kAbsRudder:
      return QStringLiteral("方向舵");
    default:
      // Codes without a name of their own fall back to orv::absName, so every axis in the layout
      // gets some text.
      return QString::fromStdString(orv::absName(code));
  }
}

/// The item whose text equals the box's text, or −1: a typed text is saved as what it names.
int typedIndex(const QComboBox* box) {
  // An exact, case-sensitive match, so "x" does not match "X" and is saved as −1.
  return box->findText(box->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
}

/// Selects item i; an index the box does not have leaves it empty.
void selectItem(QComboBox* box, int i) {
  // Saved values that fit no item, such as −1 from an unmatched text or 7 for the six-item axis
  // box, leave no selection; the edit text is cleared as well so the box shows nothing.
  box->setCurrentIndex(i >= 0 && i < box->count() ? i : -1);
  if (box->currentIndex() < 0) box->setEditText(QString());
}

}  // namespace

FlightControlPage::FlightControlPage(PageHost& host, QWidget* parent)
    : QWidget(parent), m_host(host) {
  setObjectName("Form_control");
  m_joystick = new JoystickInput(this);

  auto* note = new QLabel(QStringLiteral("注意：请先插入摇杆然后再打开地面站。"), this);
  note->setObjectName("lbl_note");
  lbl_joy_axes = new QLabel(this);
  lbl_joy_axes->setObjectName("lbl_joy_axes");
  lbl_joy_axes->setWordWrap(true);
  auto* page = new QVBoxLayout(this);
  page->addWidget(note);
  page->addWidget(lbl_joy_axes);
  auto* row = new QHBoxLayout;
  row->addWidget(buildChannelGroup(), 1);
  row->addWidget(buildSettingsGroup(), 1);
  page->addLayout(row, 1);

  // Loaded before the connections below are made, so restoring saved buttons and modes does not
  // call startButtonFresh.
  LoadControlSet();
  for (int a = 0; a < kAux; ++a) {
    // Naming another button, or switching a channel to button mode, drops any press already
    // waiting for that button, so an earlier press cannot step the channel.
    connect(cbb_button[a], &QComboBox::currentTextChanged, this,
            [this, a] { startButtonFresh(a); });
    connect(rdg_control_type[a], &RadioGroup::clicked, this, [this, a](int mode) {
      if (mode == 1) startButtonFresh(a);
    });
  }
  // The axis description is rebuilt whenever the joystick changes, and once here for the initial
  // state.
  connect(m_joystick, &JoystickInput::joystickChanged, this, &FlightControlPage::showJoystickAxes);
  showJoystickAxes();
  tim_updata.setObjectName("tim_updata");
  tim_updata.setInterval(kTickMs);
  // A precise timer keeps the RC frames close to the 20 ms interval.
  tim_updata.setTimerType(Qt::PreciseTimer);
  connect(&tim_updata, &QTimer::timeout, this, &FlightControlPage::tim_updataTimer);
  tim_updata.start();
}

// Stopped first so no tick runs while the child widgets are being destroyed.
FlightControlPage::~FlightControlPage() { tim_updata.stop(); }

QWidget* FlightControlPage::buildChannelGroup() {
  auto* group = new QGroupBox(QStringLiteral("控制数据"), this);
  auto* grid = new QGridLayout(group);
  grid->setVerticalSpacing(0);
  for (int k = 0; k < orv::kRcChannels; ++k) {
    auto* caption = new QLabel(QString::fromLatin1(kKeys[k]), group);
    auto* slider = new QSlider(Qt::Horizontal, group);
    slider->setObjectName(QStringLiteral("AdvTrackBar_%1").arg(kNames[k]));
    // Sliders start at RC_MIN and stay there until the first timer tick writes a channel.
    slider->setRange(orv::RC_MIN, orv::RC_MAX);
    slider->setValue(orv::RC_MIN);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(250);
    slider->setSingleStep(10);
    slider->setPageStep(100);
    auto* value = new QLabel(group);
    value->setObjectName(QStringLiteral("lbl_val_%1").arg(kNames[k]));
    value->setText(QStringLiteral("Val： %1").arg(slider->value()));
    // The label is the connection's context object, so the connection ends when the label is
    // destroyed.
    connect(slider, &QSlider::valueChanged, value,
            [value](int v) { value->setText(QStringLiteral("Val： %1").arg(v)); });
    auto* cell = new QVBoxLayout;
    cell->setSpacing(0);
    cell->addWidget(slider);
    cell->addWidget(new TickScale(group));
    cell->addWidget(value, 0, Qt::AlignHCenter);
    grid->addWidget(caption, k, 0);
    grid->addLayout(cell, k, 1);
    // Stored by channel index k; channels(), updateChannel and the settings grid all use the same
    // k.
    AdvTrackBar[k] = slider;
    lbl_val[k] = value;
  }
  grid->setColumnStretch(1, 1);
  return group;
}

QWidget* FlightControlPage::buildSettingsGroup() {
  auto* group = new QGroupBox(QStringLiteral("数据设置"), this);
  auto* grid = new QGridLayout(group);
  QStringList buttons;
  // Items Button1 … ButtonN up to the joystick's button count; buttonNumber accepts exactly these
  // spellings.
  for (int n = 1; n <= JoystickInput::kButtons; ++n) buttons << QStringLiteral("Button%1").arg(n);
  for (int k = 0; k < orv::kRcChannels; ++k) {
    const QString name = QString::fromLatin1(kNames[k]);
    grid->addWidget(new QLabel(QString::fromLatin1(kKeys[k]), group), k, 0);
    // Only aux rows (k ≥ kSticks) get a mode group and a button box, stored at k − kSticks; stick
    // rows always read their axis.
    if (k >= kSticks) {
      auto* mode = new RadioGroup(QStringLiteral("控制方式"),
                                  {QStringLiteral("摇杆"), QStringLiteral("按键")}, 2, group);
      mode->setObjectName("rdg_control_type_" + name);
      mode->setItemIndex(0);
      rdg_control_type[k - kSticks] = mode;
      grid->addWidget(mode, k, 1);
    }
    grid->addWidget(new QLabel(QStringLiteral("摇杆数据"), group), k, 2);
    cbb_joy[k] = editableBox(group, "cbb_joy_" + name, kAxisItems);
    // Form defaults; LoadControlSet replaces them straight after construction.
    cbb_joy[k]->setCurrentIndex(kFormAxis[k]);
    grid->addWidget(cbb_joy[k], k, 3);
    chk_joy_f[k] = new QCheckBox(QStringLiteral("数据反向"), group);
    chk_joy_f[k]->setObjectName("chk_joy_f_" + name);
    chk_joy_f[k]->setChecked(k < kSticks && kFormReverse[k]);
    grid->addWidget(chk_joy_f[k], k, 4);
    if (k >= kSticks) {
      grid->addWidget(new QLabel(QStringLiteral("按键数据"), group), k, 5);
      auto* box = editableBox(group, "cbb_button_" + name, buttons);
      box->setCurrentIndex(0);
      cbb_button[k - kSticks] = box;
      grid->addWidget(box, k, 6);
    }
  }
  grid->setRowStretch(orv::kRcChannels, 1);
  return group;
}

QString FlightControlPage::iniPath() const {
  // Plain concatenation, so PROGRAM_DATA_FILE must already end in a path separator.
  return m_host.state().PROGRAM_DATA_FILE + QLatin1String(kIniFile);
}

// Each key falls back to its form default (axis letter index, reverse flag) or to 0 for the button
// (Button1); indices go through selectItem, so a stale value clears the box instead of selecting a
// wrong item.
void FlightControlPage::LoadControlSet() {
  orv::IniFile ini(orv::filePath(iniPath()));
  for (int k = 0; k < orv::kRcChannels; ++k) {
    selectItem(cbb_joy[k], ini.readInteger(kSection, std::string(kKeys[k]) + "_JOY", kFormAxis[k]));
  }
  for (int a = 0; a < kAux; ++a)
    selectItem(cbb_button[a],
               ini.readInteger(kSection, std::string(kKeys[kSticks + a]) + "_BTN", 0));
  for (int k = 0; k < orv::kRcChannels; ++k) {
    const bool def = k < kSticks && kFormReverse[k];
    chk_joy_f[k]->setChecked(ini.readBool(kSection, std::string(kKeys[k]) + "_F", def));
  }
  for (int a = 0; a < kAux; ++a) {
    rdg_control_type[a]->setItemIndex(
        ini.readInteger(kSection, std::string(kKeys[kSticks + a]) + "_TYPE", kFileModeDefault));
  }
}

// Saves indices found from the shown text rather than the current index, so text typed but never
// chosen is saved as the item it names, or as −1, which reloads as an empty box.
void FlightControlPage::SaveControlSet() {
  orv::IniFile ini(orv::filePath(iniPath()));
  for (int k = 0; k < orv::kRcChannels; ++k)
    ini.writeInteger(kSection, std::string(kKeys[k]) + "_JOY", typedIndex(cbb_joy[k]));
  for (int a = 0; a < kAux; ++a)
    ini.writeInteger(kSection, std::string(kKeys[kSticks + a]) + "_BTN", typedIndex(cbb_button[a]));
  for (int k = 0; k < orv::kRcChannels; ++k)
    ini.writeBool(kSection, std::string(kKeys[k]) + "_F", chk_joy_f[k]->isChecked());
  for (int a = 0; a < kAux; ++a) {
    ini.writeInteger(kSection, std::string(kKeys[kSticks + a]) + "_TYPE",
                     rdg_control_type[a]->itemIndex());
  }
  std::string error;
  // A failed save is written to the page log and also reported through noteSaveFailure with the
  // file path and error text; the settings on screen are kept.
  if (!ini.save(&error)) {
    AddLog(QStringLiteral("设置文件ControlSet.INI保存失败：") + QString::fromStdString(error));
    noteSaveFailure(m_host.state(), iniPath(), QString::fromStdString(error));
  }
}

// Stops polling and sending before the settings are written.
void FlightControlPage::FormClose(QObject*, int&) {
  tim_updata.stop();
  SaveControlSet();
}

int FlightControlPage::ReadAxis(const QComboBox* box) const {
  // The text, not the index, picks the axis, so a typed letter also works; its position in
  // kAxisItems is the JoystickInput::Axis value, and any other text reads as centred (0).
  const int axis = kAxisItems.indexOf(box->currentText());
  if (axis < 0) return 0;
  return DeadZoneLimit(m_joystick->axis(JoystickInput::Axis(axis)), orv::JOY_RANGE, -orv::JOY_RANGE,
                       orv::JOY_DEADZONE);
}

bool FlightControlPage::ButtonPressed(const QComboBox* box) {
  const int n = buttonNumber(box->currentText());
  // Any text that is not an exact ButtonN name counts as not pressed and consumes nothing.
  return n > 0 && m_joystick->takePress(n);
}

void FlightControlPage::startButtonFresh(int aux) {
  const int n = buttonNumber(cbb_button[aux]->currentText());
  if (n > 0) m_joystick->dropPress(n);
}

void FlightControlPage::showJoystickAxes() {
  if (!m_joystick->joystickAttached()) {
    lbl_joy_axes->setText(QStringLiteral("摇杆：未检测到摇杆"));
    return;
  }
  // letters[a] is the axis number read by letter a, or negative for none; codes[n] is that axis's
  // event code.
  const JoystickInput::AxisLayout& layout = m_joystick->axisLayout();
  QString text =
      QStringLiteral("摇杆：%1（%2个轴").arg(m_joystick->joystickName()).arg(layout.count);
  // Without axis kinds from the system, axes are mapped to letters in order and named "第n轴" below.
  text += layout.byIdentity ? QStringLiteral("）")
                            : QStringLiteral("，系统未给出轴的种类，按顺序对应）");
  QStringList letters;
  for (int a = 0; a < JoystickInput::AxisCount; ++a) {
    const int n = layout.letters[a];
    QString what = QStringLiteral("无");
    if (n >= 0)
      what =
          layout.byIdentity ? axisKindName(layout.codes[n]) : QStringLiteral("第%1轴").arg(n + 1);
    letters << kAxisItems[a] + QStringLiteral("＝") + what;
  }
  text += QStringLiteral("\n") + letters.join(QStringLiteral("　"));
  // Unused axes can only be named when their kinds are known, so the list appears only for
  // byIdentity layouts.
  if (layout.byIdentity) {
    QStringList unused;
    for (int n = 0; n < layout.count; ++n) {
      if (std::find(layout.letters.begin(), layout.letters.end(), n) == layout.letters.end())
        unused << axisKindName(layout.codes[n]);
    }
    if (!unused.isEmpty())
      text += QStringLiteral("　（未用：%1）").arg(unused.join(QStringLiteral("、")));
  }
  lbl_joy_axes->setText(text);
}

// Button mode (index 1) moves the slider to buttonStep of its current value on each consumed press
// and leaves it alone otherwise. Stick mode sets RC_MID plus the axis reading, negated when
// reversed: a reading of +200 with the reverse box checked gives RC_MID − 200.
void FlightControlPage::updateChannel(int k) {
  QSlider* slider = AdvTrackBar[k];
  if (k >= kSticks && rdg_control_type[k - kSticks]->itemIndex() == 1) {
    if (ButtonPressed(cbb_button[k - kSticks])) slider->setValue(orv::buttonStep(slider->value()));
    return;
  }
  // An aux mode index other than 0 or 1 leaves its slider where it is.
  if (k >= kSticks && rdg_control_type[k - kSticks]->itemIndex() != 0) return;
  int v = ReadAxis(cbb_joy[k]);
  if (chk_joy_f[k]->isChecked()) v = -v;
  slider->setValue(orv::RC_MID + v);
}

void FlightControlPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Puts back the live interval as soon as the page shows, without waiting out one slow tick.
  if (tim_updata.isActive() && tim_updata.interval() != kTickMs) tim_updata.setInterval(kTickMs);
}

void FlightControlPage::tim_updataTimer() {
  // Behind another page of a shown window, with nothing to send, the sliders wait: the stick
  // is read again when the page shows or the control is switched on.
  // It looks only a few times a second whether the control was switched on meanwhile.
  const bool waiting = !m_host.flyControlOn() && window()->isVisible() && !isVisible();
  const int interval = waiting ? kWaitingTickMs : kTickMs;
  // Set only when the value differs, so a running timer is not restarted on every tick.
  if (tim_updata.interval() != interval) tim_updata.setInterval(interval);
  if (waiting) return;
  // The joystick is polled once per tick, before any channel reads it.
  m_joystick->refresh();
  for (int k = 0; k < orv::kRcChannels; ++k) updateChannel(k);
  if (m_host.flyControlOn()) SendRcData();
}

orv::RcChannels FlightControlPage::channels() const {
  // Value-initialised, then filled from the sliders in channel order THR … AUX6.
  orv::RcChannels c{};
  for (int k = 0; k < orv::kRcChannels; ++k) c[k] = AdvTrackBar[k]->value();
  return c;
}

void FlightControlPage::SendRcData() {
  // The boot loader must see nothing but the upgrade while one runs.
  if (holdForUpgrade(QStringLiteral("遥控数据"))) return;
  // The frame carries the slider values, not raw axis readings, so reversal and button steps are
  // already applied.
  LinkSend(toQByteArray(orv::buildRcDataFrame(channels())), SendKind::Stick);
}
