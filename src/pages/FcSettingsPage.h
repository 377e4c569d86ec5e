#pragma once
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "PageHost.h"
#include "ParserHooks.h"
#include "PidSetFile.h"
#include "PidUpload.h"
#include "Uplink.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
class NumericEdit;
class PidRowIndicator;
class PidSpinBox;

/// The "飞控设置" page: the eighteen PID rows and their names (kept in "PIDNAME.INI"), writing
/// them to the flight controller with acknowledgement and reading them back, the four sensor
/// calibrations and the level trim. It builds no frames itself.
class FcSettingsPage : public QWidget, public orv::ParserHooks {
  Q_OBJECT
 public:
  explicit FcSettingsPage(PageHost& host, QWidget* parent = nullptr);
  ~FcSettingsPage() override;

  /// Saves the row names; closing is never refused.
  void FormCloseQuery(QObject* sender, bool& canClose);
  /// Read-back of downlink PID frame n (0 … 5): P, I, D of rows 3n+1 … 3n+3, signed.
  void setPidFrameValues(int n, const int16_t (&values)[9]);
  void pidFrame(int n, const int16_t (&values)[9]) override { setPidFrameValues(n, values); }
  /// The boot loader's hardware text names the board in PID set files.
  void bootBoardInfo(const uint8_t* chars, size_t n) override;
  /// P, I, D of the rows PID frame n (1 … 6) carries, as the boxes show them now.
  orv::PidFrameValues pidFrameValues(int n) const;
  PidUploader& uploader() { return *m_uploader; }
  /// A link was opened: nothing has been read from this board yet.
  void linkOpened();
  /// All eighteen rows came back from the board since the link opened.
  bool readOnThisLink() const { return m_readOnThisLink; }
  /// The user changed a PID value since the start.
  bool userEdited() const { return m_userEdited; }

  /// The rows as the page shows them (names and values), with the board's text when known.
  PidSet pidSet() const;
  /// Fills the rows from a PID set file and marks the rows whose values changed, sending
  /// nothing; an empty, foreign or damaged file is refused (naming the line) and changes nothing.
  bool loadPidFile(const QString& path);
  bool savePidFile(const QString& path);
  /// Replace the file dialogs (tests return a path, or an empty one for "cancelled").
  void setPidFileChoosers(std::function<QString()> open, std::function<QString()> save) {
    m_openChooser = std::move(open);
    m_saveChooser = std::move(save);
  }
  /// The boot loader's hardware text of the board on the link (goes into saved files).
  void setBoardText(const QString& text) { m_boardText = text; }
  /// Where the backup made before the latest write went (empty: none made).
  QString lastBackup() const { return m_lastBackup; }

  // Row k (1 … 18) is index k − 1: name edit edtK, spin edits spe_pid_K_p, _i, _d and the
  // row's write-state dot ind_pid_K.
  std::array<QLineEdit*, orv::kPidRows> edt{};
  std::array<std::array<PidSpinBox*, 3>, orv::kPidRows> spe_pid{};
  std::array<PidRowIndicator*, orv::kPidRows> ind_pid{};

  QToolButton* btn_cal_gyr = nullptr;
  QToolButton* btn_cal_acc = nullptr;
  QToolButton* btn_cal_mag = nullptr;
  QToolButton* btn_cal_bar = nullptr;
  QToolButton* btn_angle_zero_pit_d = nullptr;
  QToolButton* btn_angle_zero_pit_a = nullptr;
  QToolButton* btn_angle_zero_rol_d = nullptr;
  QToolButton* btn_angle_zero_rol_a = nullptr;
  NumericEdit* nbe_angle_zero_rol = nullptr;
  NumericEdit* nbe_angle_zero_pit = nullptr;
  QComboBox* cbb_aux1_mode1 = nullptr;
  QComboBox* cbb_aux1_mode2 = nullptr;
  QComboBox* cbb_aux1_mode3 = nullptr;
  QComboBox* cbb_aux2_fun = nullptr;
  QComboBox* cbb_aux3_fun = nullptr;
  QToolButton* btn_write_set = nullptr;
  QToolButton* btn_read_set = nullptr;
  QToolButton* btn_save_pidfile = nullptr;
  QToolButton* btn_load_pidfile = nullptr;
  /// What the row dots' colours mean, always visible under the rows.
  QLabel* lbl_pid_legend = nullptr;

 private:
  QGroupBox* buildPidGroup();
  QGroupBox* buildCalibrationGroup();
  QGroupBox* buildTrimGroup();
  QGroupBox* buildFlightModeGroup();
  QWidget* buildBottomBar();

  void FormCreate();
  void LoadPidNames();
  void SavePidNames();
  QString pidNameFile() const;

  void btn_write_setClick();
  void btn_read_setClick();
  void btn_save_pidfileClick();
  void btn_load_pidfileClick();
  /// Saves the board's current set, as last read and confirmed on this link, as a dated backup
  /// in the data folder before a write.
  void backupBoardSet();
  void btn_cal_accClick();
  void btn_cal_gyrClick();
  void btn_cal_magClick();
  void btn_cal_barClick();
  void btn_angle_zero_pit_aClick();
  void btn_angle_zero_pit_dClick();
  void btn_angle_zero_rol_aClick();
  void btn_angle_zero_rol_dClick();

  void onFrameState(int n, PidFrameState state, const orv::PidFrameValues& values);
  void markReadBack(int row, const std::array<int32_t, 3>& readBack);

  PageHost& m_host;
  PidUploader* m_uploader = nullptr;
  // P, I, D of each row as last confirmed by the flight controller.
  std::array<std::optional<std::array<int32_t, 3>>, orv::kPidRows> m_written;
  bool m_readOnThisLink = false;
  // The board's values of each row as read back or confirmed on this link.
  std::array<std::optional<std::array<int32_t, 3>>, orv::kPidRows> m_board;
  QString m_boardText;
  QString m_lastBackup;
  std::function<QString()> m_openChooser, m_saveChooser;
  bool m_userEdited = false;
  bool m_showingReadBack = false;  // values set from the board, not by the user
  unsigned m_framesRead = 0;       // PID frames read back since the last request (bits 0 … 5)
};
