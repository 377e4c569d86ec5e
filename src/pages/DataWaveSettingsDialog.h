#pragma once
#include <QDialog>

class ColorButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class WavePage;

/// "波形设置" dialog of a scrolling waveform page: curve colours and zoom factors, background,
/// draw-all-points, window width and line width, and the chart's memory use against its
/// budget. Only "确定" changes the page.
class DataWaveSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit DataWaveSettingsDialog(WavePage& page, QWidget* parent = nullptr);

  /// Fills the controls from the page (also run when the dialog is shown).
  void FormShow();
  void btn_renewClick();
  void btn_okClick();

  ColorButton* tbtnc[20] = {};             // tbtnc_1 … tbtnc_20
  QDoubleSpinBox* iang_wavezoom[20] = {};  // iang_wavezoom1 … iang_wavezoom20
  ColorButton* tbtnc_back = nullptr;
  QCheckBox* chk_drawallpoints = nullptr;
  QSpinBox* iint_axes_b_x = nullptr;
  QComboBox* cbb_linewith = nullptr;
  QPushButton* btn_renew = nullptr;
  QPushButton* btn_ok = nullptr;
  QLabel* lbl_memory = nullptr;  // the chart's memory use and budget

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  WavePage& m_page;
};
