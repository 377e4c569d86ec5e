/*
 * Builds the advanced receive page and ties its controls to one user frame config: the constructor
 * reads RX2SET.INI into m_edit, gives the decoder a copy and shows frame 0 and slot 0. Each
 * settings click only restarts a 100 ms single-shot timer. Its tick copies the controls into
 * m_edit for the tabs that were on show, moves to the newly picked tabs, refreshes the decoder and
 * writes the file. The parser hooks decode into byte strings held in the shared state, and the
 * host's step signal moves that pending text into the two views.
 */
#include "UserFramesPage.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

#include "FilePath.h"
#include "FrameView.h"
#include "IniFile.h"
#include "LinkServices.h"
#include "OnOffSlider.h"
#include "RadioGroup.h"
#include "TabRows.h"

namespace {

/// Tabs "1" … count, ten to a row: all twenty data slots stay in sight on two rows.
TabRows* numberTabs(int count, const char* name, QWidget* parent) {
  auto* tabs = new TabRows(count, 10, parent);
  tabs->setObjectName(name);
  return tabs;
}

// Shared setup of the frame and data views; because the scroll bar is always on, the text width
// does not change once lines start to overflow.
AppendOnlyView* frameTextView(const char* name, QWidget* parent) {
  auto* view = new AppendOnlyView(parent);
  view->setObjectName(name);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  view->setFont(QFont(QStringLiteral("Tahoma"), 9));
  return view;
}

// Puts a caption above a centred switch in a margin-free box; the switch is handed back through
// the reference so the caller's member gets set, and the caption doubles as its accessible name.
QWidget* labelledSwitch(const QString& caption, OnOffSlider*& slider, const char* name,
                        QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* lay = new QVBoxLayout(box);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(2);
  auto* label = new QLabel(caption, box);
  label->setAlignment(Qt::AlignCenter);
  slider = new OnOffSlider(box);
  slider->setObjectName(name);
  slider->setAccessibleName(caption);
  lay->addWidget(label);
  lay->addWidget(slider, 0, Qt::AlignHCenter);
  return box;
}

}  // namespace

UserFramesPage::UserFramesPage(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_rx2");
  connect(&host.events(), &PageEvents::step, this, &UserFramesPage::flushPending);
  // Only the frame view is emptied on clear; the data view keeps its text. The lambda reads
  // edt_rx2 when the signal fires, after the view below exists.
  connect(&host.events(), &PageEvents::cleared, this, [this] { edt_rx2->clear(); });
  resize(976, 689);
  auto* page = new QHBoxLayout(this);
  page->setContentsMargins(4, 4, 4, 4);
  edt_rx2 = frameTextView("edt_rx2", this);
  edt_rx2->setMinimumWidth(300);
  page->addWidget(edt_rx2, 1);

  auto* right = new QVBoxLayout;
  page->addLayout(right, 0);

  // Frame layouts.
  auto* frameBox = new QGroupBox(QStringLiteral("帧格式设置"), this);
  frameBox->setObjectName("gpb_frameset");
  auto* frameLay = new QVBoxLayout(frameBox);
  TabControl_framenum = numberTabs(orv::kUserFrameCount, "TabControl_framenum", frameBox);
  frameLay->addWidget(TabControl_framenum);
  auto* flags = new QHBoxLayout;
  ckb_framenable = new QCheckBox(QStringLiteral("使能该帧"), frameBox);
  ckb_framenable->setObjectName("ckb_framenable");
  ckb_frameshowenable = new QCheckBox(QStringLiteral("显示该帧"), frameBox);
  ckb_frameshowenable->setObjectName("ckb_frameshowenable");
  lbl_frame_head = new QLabel(QStringLiteral("帧头：AAAA"), frameBox);
  lbl_frame_fun = new QLabel(frameBox);
  lbl_frame_fun->setObjectName("lbl_frame_fun");
  flags->addWidget(ckb_framenable);
  flags->addWidget(ckb_frameshowenable);
  flags->addSpacing(12);
  flags->addWidget(lbl_frame_head);
  flags->addSpacing(12);
  flags->addWidget(lbl_frame_fun);
  flags->addStretch(1);
  frameLay->addLayout(flags);
  auto* types = new QGridLayout;
  types->setHorizontalSpacing(4);
  types->setVerticalSpacing(3);
  // The combo index is what USER_FRAME_TYPE stores, so this order is the stored encoding: 0 is
  // Uint8 and 4 is Float.
  const QStringList typeNames{"Uint8", "Int16", "Uint16", "Int32", "Float"};
  for (int j = 0; j < orv::kUserFieldCount; ++j) {
    auto* cell = new QHBoxLayout;
    cell->setSpacing(2);
    auto* number = new QLabel(QString::number(j + 1), frameBox);
    number->setMinimumWidth(16);
    number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* box = new QComboBox(frameBox);
    box->setObjectName(QStringLiteral("cbb_frame_datatype_%1").arg(j + 1));
    box->addItems(typeNames);
    box->setFixedWidth(84);
    box->setAccessibleName(QStringLiteral("数据%1类型").arg(j + 1));
    number->setBuddy(box);
    cbb_frame_datatype[j] = box;
    cell->addWidget(number);
    cell->addWidget(box, 1);
    // Five combos go to a grid row: field 7 (j = 6) lands in row 1, column 1.
    types->addLayout(cell, j / 5, j % 5);
  }
  frameLay->addLayout(types);
  btn_set_save = new QPushButton(QStringLiteral("保存设置"), frameBox);
  btn_set_save->setObjectName("btn_set_save");
  frameLay->addWidget(btn_set_save, 0, Qt::AlignRight);
  right->addWidget(frameBox);

  // Data slots, the data view and the switches.
  auto* lower = new QHBoxLayout;
  right->addLayout(lower, 1);
  auto* dataBox = new QGroupBox(QStringLiteral("数据设置"), this);
  dataBox->setObjectName("gpb_dataset");
  auto* dataLay = new QVBoxLayout(dataBox);
  TabControl_datanum = numberTabs(orv::kUserSlotCount, "TabControl_datanum", dataBox);
  dataLay->addWidget(TabControl_datanum);
  auto* groups = new QHBoxLayout;
  QStringList frames, positions;
  // Radio index k stands for frame k+1 and index j for field j+1, and these indices are what the
  // slot settings store.
  for (int k = 1; k <= orv::kUserFrameCount; ++k) frames << QStringLiteral("帧%1").arg(k);
  for (int j = 1; j <= orv::kUserFieldCount; ++j) positions << QString::number(j);
  rdg_data_from = new RadioGroup(QStringLiteral("数据来源"), frames, 2, dataBox);
  rdg_data_from->setObjectName("rdg_data_from");
  rdg_data_addr = new RadioGroup(QStringLiteral("数据位置"), positions, 3, dataBox);
  rdg_data_addr->setObjectName("rdg_data_addr");
  groups->addWidget(rdg_data_from);
  groups->addWidget(rdg_data_addr);
  dataLay->addLayout(groups, 1);
  lower->addWidget(dataBox, 3);
  edt_datashow = frameTextView("edt_datashow", this);
  edt_datashow->setMinimumWidth(120);
  lower->addWidget(edt_datashow, 1);

  auto* side = new QVBoxLayout;
  side->addWidget(labelledSwitch(QStringLiteral("功能帧显示"), sSlider_funframeshow,
                                 "sSlider_funframeshow", this));
  side->addSpacing(12);
  side->addWidget(
      labelledSwitch(QStringLiteral("误码显示"), sSlider_errcodeshow, "sSlider_errcodeshow", this));
  side->addStretch(1);
  btn_rx2_help = new QPushButton(QStringLiteral("高级收码帮助"), this);
  btn_rx2_help->setObjectName("btn_rx2_help");
  side->addWidget(btn_rx2_help);
  lower->addLayout(side);

  // Every settings handler restarts this one timer, so a burst of clicks ends in one capture and
  // one file write 100 ms after the last click.
  tmr_save = new QTimer(this);
  tmr_save->setObjectName("tmr_save");
  tmr_save->setSingleShot(true);
  tmr_save->setInterval(100);
  connect(tmr_save, &QTimer::timeout, this, &UserFramesPage::tmr_saveTimer);
  connect(btn_set_save, &QPushButton::clicked, this, &UserFramesPage::btn_set_saveClick);
  connect(rdg_data_from, &RadioGroup::clicked, this, &UserFramesPage::rdg_data_fromClick);
  connect(rdg_data_addr, &RadioGroup::clicked, this, &UserFramesPage::rdg_data_addrClick);
  connect(TabControl_framenum, &TabRows::currentChanged, this,
          &UserFramesPage::TabControl_framenumChange);
  connect(TabControl_datanum, &TabRows::currentChanged, this,
          &UserFramesPage::TabControl_datanumChange);
  connect(btn_rx2_help, &QPushButton::clicked, this, &UserFramesPage::btn_rx2_helpClick);

  // Only a one-character separator with a Latin-1 code is used. A longer separator, or a character
  // outside Latin-1 (for which toLatin1 gives 0), falls back to '.'.
  const QString point = QLocale().decimalPoint();
  m_decimalSeparator = point.size() == 1 && point.at(0).toLatin1() ? point.at(0).toLatin1() : '.';
  // The controls start on frame 0 and slot 0, which matches the initial CUR_FRAME_TAB and
  // CUR_DATA_TAB.
  m_edit = orv::readUserFrameConfig(orv::IniFile(orv::filePath(settingsPath())));
  m_decoder.setConfig(m_edit);
  showFrame(0);
  showSlot(0);
}

QString UserFramesPage::settingsPath() const {
  // Plain concatenation: no separator is inserted between the folder string and the file name.
  return m_host.state().PROGRAM_DATA_FILE + QStringLiteral("RX2SET.INI");
}

void UserFramesPage::showFrame(int k) {
  ckb_framenable->setChecked(m_edit.USER_FRAME_ENABLE[k]);
  ckb_frameshowenable->setChecked(m_edit.USER_FRAME_SHOW[k]);
  for (int j = 0; j < orv::kUserFieldCount; ++j) {
    const int t = m_edit.USER_FRAME_TYPE[k][j];
    // A stored type outside the combo's items leaves the box blank (index -1), and the next
    // capture writes -1 back.
    cbb_frame_datatype[j]->setCurrentIndex(t >= 0 && t < cbb_frame_datatype[j]->count() ? t : -1);
  }
  // The function code is shown in upper-case hex; for example, a sum of 241 shows as F1.
  lbl_frame_fun->setText(QStringLiteral("功能码：") +
                         QString::number(orv::kFirstUserFunction + k, 16).toUpper());
}

void UserFramesPage::showSlot(int s) {
  rdg_data_from->setItemIndex(m_edit.USER_DATA_FRAME[s]);
  rdg_data_addr->setItemIndex(m_edit.USER_DATA_ADDR[s]);
}

// ---- settings capture ----

void UserFramesPage::armSave() { tmr_save->start(100); }
// The save button, the radio clicks and the tab changes only arm the timer; nothing is read from
// the controls here.
void UserFramesPage::btn_set_saveClick() { armSave(); }
void UserFramesPage::rdg_data_fromClick() { armSave(); }
void UserFramesPage::rdg_data_addrClick() { armSave(); }
void UserFramesPage::TabControl_framenumChange() { armSave(); }
void UserFramesPage::TabControl_datanumChange() { armSave(); }

void UserFramesPage::tmr_saveTimer() {
  tmr_save->stop();
  // The controls still show the frame that was on screen before any tab change, so they are stored
  // under the old index first. Only then does CUR_FRAME_TAB follow the tab widget and the new
  // frame's values get shown. Swapping these steps would copy one frame's controls onto another.
  const int k = CUR_FRAME_TAB;
  m_edit.USER_FRAME_ENABLE[k] = ckb_framenable->isChecked();
  m_edit.USER_FRAME_SHOW[k] = ckb_frameshowenable->isChecked();
  for (int j = 0; j < orv::kUserFieldCount; ++j)
    m_edit.USER_FRAME_TYPE[k][j] = cbb_frame_datatype[j]->currentIndex();
  // Every frame gets the head AAAA, the same text the head label shows.
  m_edit.USER_FRAME_HEAD[k] = "AAAA";
  CUR_FRAME_TAB = TabControl_framenum->currentIndex();
  showFrame(CUR_FRAME_TAB);
  // The data slot follows the same order: the radios are stored for the slot that was on show,
  // then the new slot's values are loaded into them.
  m_edit.USER_DATA_FRAME[CUR_DATA_TAB] = rdg_data_from->itemIndex();
  m_edit.USER_DATA_ADDR[CUR_DATA_TAB] = rdg_data_addr->itemIndex();
  CUR_DATA_TAB = TabControl_datanum->currentIndex();
  showSlot(CUR_DATA_TAB);
  // The decoder works on its own copy, so edited settings reach decoding only here and in the
  // constructor.
  m_decoder.setConfig(m_edit);

  orv::IniFile ini(orv::filePath(settingsPath()));
  orv::writeUserFrameConfig(ini, m_edit);
  std::string error;
  // After a failed write the new settings still stay in m_edit and in the decoder; the failure is
  // logged and recorded in the host state.
  if (!ini.save(&error)) {
    AddLog(QStringLiteral("设置文件RX2SET.INI保存失败：") + QString::fromStdString(error));
    noteSaveFailure(m_host.state(), settingsPath(), QString::fromStdString(error));
  }
}

void UserFramesPage::btn_rx2_helpClick() {
  m_host.ExtractResAndRUN("RC_DATA", "HELP_GJSM", "HELP_GJSM.png", true, QString());
}

// ---- decoding ----

void UserFramesPage::userValueStored(int slot) {
  // Nothing is queued while no listener is set.
  if (m_valueStored) m_storedSlots.push_back(slot);
}

// Decodes one frame into the scratch strings, then appends them to the pending texts in the shared
// state; the views receive them on the next step.
void UserFramesPage::userFrame(const uint8_t* frame, size_t len) {
  AppState& st = m_host.state();
  m_frameText.clear();
  m_dataText.clear();
  orv::UserFrameOutputs out;
  out.USER_DATA = st.tele.USER_DATA;
  out.frameText = &m_frameText;
  out.dataText = &m_dataText;
  // The data view follows the tab widget's current slot, which can differ from CUR_DATA_TAB until
  // the save timer ticks.
  out.selectedDataTab = TabControl_datanum->currentIndex();
  out.decimalSeparator = m_decimalSeparator;
  out.wave = m_wave;
  out.listener = this;
  // Cleared before decoding, so only this frame's slots are reported.
  m_storedSlots.clear();
  m_decoder.decode(frame, len, out);
  // A row triggered by one of these values sees every value of this frame, never half of it.
  for (int slot : m_storedSlots) m_valueStored(slot);
  m_storedSlots.clear();
  if (!m_frameText.empty()) st.RX2_TEXT.append(m_frameText.data(), qsizetype(m_frameText.size()));
  if (!m_dataText.empty()) st.DATASHOW_TEXT.append(m_dataText.data(), qsizetype(m_dataText.size()));
}

void UserFramesPage::skippedByte(uint8_t b) {
  // Error text, here and in sumError, is added only while the error-code switch is on; otherwise
  // nothing is kept.
  if (sSlider_errcodeshow->isOn()) m_host.state().RX2_TEXT += orv::skippedByteText(b).c_str();
}

void UserFramesPage::sumError(uint8_t first) {
  if (sSlider_errcodeshow->isOn()) m_host.state().RX2_TEXT += orv::sumErrorText(first).c_str();
}

// Checked frames go to the frame view only while the function-frame switch is on.
void UserFramesPage::checkedFrame(const uint8_t* frame, size_t len) {
  if (sSlider_funframeshow->isOn())
    m_host.state().RX2_TEXT += orv::checkedFrameText(frame, len).c_str();
}

void UserFramesPage::flushPending() {
  // Each view follows its end unless the user scrolled up, and keeps the user's selection.
  for (auto [view, pending] : {std::pair{edt_rx2, &m_host.state().RX2_TEXT},
                               std::pair{edt_datashow, &m_host.state().DATASHOW_TEXT}}) {
    // Each pending buffer is cleared once it is on screen, so no text appears twice; an empty
    // buffer leaves its view untouched.
    if (pending->isEmpty()) continue;
    view->appendAnsi(*pending);
    pending->clear();
  }
}
