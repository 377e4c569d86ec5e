#pragma once
#include <QElapsedTimer>
#include <QWidget>
#include <functional>

#include "CsvFormat.h"
#include "PageHost.h"
#include "ParserHooks.h"

class CsvRecorder;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

/// The "EXCEL" page: records the ticked telemetry columns as rows of a comma-separated file,
/// at a fixed rate or each time a chosen value arrives. Rows stream to the file while the
/// recording runs.
class CsvRecordingPage : public QWidget, public orv::ParserHooks {
  Q_OBJECT
 public:
  explicit CsvRecordingPage(PageHost& host, QWidget* parent = nullptr);
  ~CsvRecordingPage() override;

  void FormShow();
  void FormClose(QObject* sender, int& action);
  void btn_saveaddrClick();
  void cbb_writeevtChange();
  void btn_beginClick();
  void tim_saveTimer();
  /// Takes one row now from the current telemetry.
  void WriteDataToCSV();

  /// The parser stored a STATUS or SENSER frame.
  void csvTrigger(orv::CsvTrigger which) override;
  /// User value s was just decoded into USER_DATA[s].
  void userValueDecoded(int s);

  bool recording() const;
  /// Puts a chosen file name into the path box with the extension ".csv".
  void setChosenPath(const QString& path);
  static QString withCsvExtension(const QString& path);
  /// "DATA(" + date + "-" + time + ").csv" with "/" and ":" turned into ".".
  static QString defaultFileName(const QString& shortDate, const QString& longTime);
  static QString defaultFileName();
  /// Replaces the millisecond clock of the recording (tests drive time themselves).
  void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
  /// Folder of the automatic file name: the desktop, or the data folder where there is none.
  QString defaultFolder() const;
  /// Columns, trigger, rate, time column and a chosen path, kept in the page's own settings
  /// file (EXCELSET.INI in the data folder). Saved when the page closes and at each start.
  void loadSettings();
  bool saveSettings();
  /// Replaces what "打开文件夹" does with the folder (tests record it).
  void setFolderOpener(std::function<void(const QString&)> opener) {
    m_folderOpener = std::move(opener);
  }
  void btn_openfolderClick();
  /// Rows written and timer deadlines skipped (the program stood still) in this recording.
  qint64 rowsWritten() const { return m_rows; }
  qint64 rowsSkipped() const { return m_skipped; }

  QGroupBox* gpb_save = nullptr;
  QLineEdit* edt_saveaddr = nullptr;
  QPushButton* btn_saveaddr = nullptr;
  QComboBox* cbb_writeevt = nullptr;
  QSpinBox* spe_writespeed = nullptr;
  QPushButton* btn_begin = nullptr;
  QPushButton* btn_openfolder = nullptr;
  QGroupBox* gpb_data = nullptr;
  QCheckBox* sCheckBox[orv::kCsvColumnCount] = {};
  /// Optional first column with the milliseconds since the start (off by default).
  QCheckBox* chk_timecolumn = nullptr;
  /// What the running (or last) recording did: rows, time, skipped deadlines.
  QLabel* lbl_status = nullptr;
  QTimer* tim_save = nullptr;

 signals:
  /// A row was taken (index counted from 1, milliseconds since the start).
  void rowTaken(qint64 index, qint64 elapsedMs);

 private:
  void startRecording();
  void stopRecording();
  void scheduleNextRow();
  void failRecording(const QString& error);
  void leaveRecording();
  void showStatus();
  QString freshDefaultPath() const;
  char decimalSeparator() const;
  qint64 now() const;

  PageHost& m_host;
  CsvRecorder* m_recorder = nullptr;
  QString m_autoPath;  // the automatic name last put into the path box
  orv::CsvColumns m_columns{};
  bool m_timeColumn = false;
  char m_separator = '.';
  int m_rate = 0;  // rows per second of the running timer recording, 0 for event triggers
  qint64 m_timerRows = 0;
  qint64 m_skipped = 0;
  QTimer* m_statusTimer = nullptr;
  qint64 m_rows = 0;
  qint64 m_startMs = 0;
  QElapsedTimer m_elapsed;
  std::function<qint64()> m_clock;
  std::function<void(const QString&)> m_folderOpener;
};
