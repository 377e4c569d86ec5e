#pragma once
#include <QByteArray>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "AppendOnlyView.h"
#include "PageHost.h"
#include "ParserHooks.h"
#include "UserFrames.h"

class OnOffSlider;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TabRows;
class QTimer;
class RadioGroup;

/// The "高级收码" page: ten user frame layouts of up to thirty typed fields, twenty data slots
/// that pick fields into USER_DATA, the frame view of the raw stream in frame form and the data
/// view of one slot. Settings take effect and reach "RX2SET.INI" on the save timer's tick.
class UserFramesPage : public QWidget, public orv::ParserHooks, private orv::UserValueListener {
  Q_OBJECT
 public:
  explicit UserFramesPage(PageHost& host, QWidget* parent = nullptr);

  // Decoding, called from the receive parser's hooks (no view or file access).
  bool userFrameEnabled(int k) override { return m_decoder.enabled(k); }
  void userFrame(const uint8_t* frame, size_t len) override;
  void skippedByte(uint8_t b) override;
  void sumError(uint8_t first) override;
  void checkedFrame(const uint8_t* frame, size_t len) override;
  /// The status step: the frame and value text gathered since goes on screen in one piece.
  void flushPending();
  /// The data waveform page's intake, fed while it shows user waves.
  void setWaveFeed(orv::WaveFeed* feed) { m_wave = feed; }
  /// Told each time data slot s received a value (the spreadsheet trigger).
  void setValueStored(std::function<void(int)> f) { m_valueStored = std::move(f); }
  const orv::UserFrameConfig& config() const { return m_decoder.config(); }

  // Handlers.
  void btn_set_saveClick();
  void rdg_data_fromClick();
  void rdg_data_addrClick();
  void TabControl_framenumChange();
  void TabControl_datanumChange();
  void tmr_saveTimer();
  void btn_rx2_helpClick();

  int CUR_FRAME_TAB = 0;
  int CUR_DATA_TAB = 0;

  AppendOnlyView* edt_rx2 = nullptr;
  AppendOnlyView* edt_datashow = nullptr;
  TabRows* TabControl_framenum = nullptr;
  QCheckBox* ckb_framenable = nullptr;
  QCheckBox* ckb_frameshowenable = nullptr;
  QLabel* lbl_frame_head = nullptr;
  QLabel* lbl_frame_fun = nullptr;
  QComboBox* cbb_frame_datatype[orv::kUserFieldCount] = {};
  QPushButton* btn_set_save = nullptr;
  TabRows* TabControl_datanum = nullptr;
  RadioGroup* rdg_data_from = nullptr;
  RadioGroup* rdg_data_addr = nullptr;
  OnOffSlider* sSlider_funframeshow = nullptr;
  OnOffSlider* sSlider_errcodeshow = nullptr;
  QPushButton* btn_rx2_help = nullptr;
  QTimer* tmr_save = nullptr;

 private:
  void userValueStored(int slot) override;
  void armSave();
  void showFrame(int k);
  void showSlot(int s);
  QString settingsPath() const;

  PageHost& m_host;
  orv::UserFrameConfig m_edit;  // what the controls stored last; the decoder has a copy
  orv::UserFrameDecoder m_decoder;
  orv::WaveFeed* m_wave = nullptr;
  std::function<void(int)> m_valueStored;
  std::vector<int> m_storedSlots;       // slots the frame being decoded stored, told after it
  std::string m_frameText, m_dataText;  // scratch of one decoding
  char m_decimalSeparator = '.';
};
