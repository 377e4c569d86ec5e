/*
 * Records telemetry into a CSV file. The user picks columns, a trigger and a path; startRecording
 * freezes those choices, opens a CsvRecorder and writes the leading lines and the header. Rows
 * then come by one of two paths. With the Timer trigger, tim_save fires once at each row deadline
 * computed from the rate. Otherwise csvTrigger or userValueDecoded writes a row when the chosen
 * value's frame or user value arrives. CSV_WRITE_ENABLE in the shared state follows whether a
 * recording runs. A stop, or a write failure from the recorder, enables the controls again and
 * moves an automatic path to a fresh name.
 */
#include "CsvRecordingPage.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "AnsiCodec.h"
#include "CsvRecorder.h"
#include "DatedFileName.h"
#include "FilePath.h"
#include "IniFile.h"
#include "LinkServices.h"
#include "TelemetryFields.h"
#include "UiMessages.h"

namespace {

// The check box of column c, also its key in the settings file.
QString columnName(int c) {
  // Example: c = 0 gives sCheckBox1. Columns past the user values use the field's csvKey instead.
  if (c < orv::kUserValueCount) return QStringLiteral("sCheckBox%1").arg(c + 1);
  return QString::fromLatin1(orv::valueField(c - orv::kUserValueCount)->csvKey);
}

const QString kStartCaption = QStringLiteral("开始写入");
const QString kStopCaption = QStringLiteral("停止写入");

QString bannerLine() {
  return QStringLiteral(
      ",■ 欢迎使用ORVEX地面站!!  官网:www.orvex.example  论坛:bbs.orvex.example ■,");
}

// Under an hour the text is mm:ss, otherwise h:mm:ss. Example: 65000 ms gives 01:05 and 3725000 ms
// gives 1:02:05.
QString elapsedText(qint64 ms) {
  const qint64 s = ms / 1000;
  return s >= 3600 ? QStringLiteral("%1:%2:%3")
                         .arg(s / 3600)
                         .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                         .arg(s % 60, 2, 10, QLatin1Char('0'))
                   : QStringLiteral("%1:%2")
                         .arg(s / 60, 2, 10, QLatin1Char('0'))
                         .arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

CsvRecordingPage::CsvRecordingPage(PageHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_recorder(new CsvRecorder(this)) {
  setObjectName("Form_excel");
  resize(976, 689);
  m_elapsed.start();
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(6, 6, 6, 6);

  gpb_save = new QGroupBox(QStringLiteral("保存设置"), this);
  gpb_save->setObjectName("gpb_save");
  gpb_save->setFixedHeight(106);
  auto* saveRows = new QVBoxLayout(gpb_save);
  auto* row1 = new QHBoxLayout;
  row1->addWidget(new QLabel(QStringLiteral("保存位置"), gpb_save));
  edt_saveaddr = new QLineEdit(gpb_save);
  edt_saveaddr->setObjectName("edt_saveaddr");
  edt_saveaddr->setFixedWidth(591);
  row1->addWidget(edt_saveaddr);
  btn_saveaddr = new QPushButton(QStringLiteral("..."), gpb_save);
  btn_saveaddr->setObjectName("btn_saveaddr");
  btn_saveaddr->setFixedWidth(36);
  row1->addWidget(btn_saveaddr);
  btn_openfolder = new QPushButton(QStringLiteral("打开文件夹"), gpb_save);
  btn_openfolder->setObjectName("btn_openfolder");
  btn_openfolder->setToolTip(QStringLiteral("打开保存位置所在的文件夹"));
  row1->addWidget(btn_openfolder);
  row1->addSpacing(12);
  lbl_status = new QLabel(gpb_save);
  lbl_status->setObjectName("lbl_status");
  row1->addWidget(lbl_status, 1);
  auto* row2 = new QHBoxLayout;
  row2->addWidget(new QLabel(QStringLiteral("写入触发源"), gpb_save));
  cbb_writeevt = new QComboBox(gpb_save);
  cbb_writeevt->setObjectName("cbb_writeevt");
  // The timer, then the same values the XY page plots, in the same order.
  QStringList items{"Timer"};
  // Index 0 is the timer, so column c sits at combo index c + 1. csvTrigger and userValueDecoded
  // rely on this offset.
  for (int c = 0; c < orv::kCsvColumnCount; ++c)
    items << (c < orv::kUserValueCount
                  ? QStringLiteral("User_Data%1").arg(c + 1)
                  : QString::fromLatin1(orv::valueField(c - orv::kUserValueCount)->valueName));
  cbb_writeevt->addItems(items);
  cbb_writeevt->setCurrentIndex(0);
  row2->addWidget(cbb_writeevt);
  row2->addSpacing(16);
  row2->addWidget(new QLabel(QStringLiteral("写入频率"), gpb_save));
  spe_writespeed = new QSpinBox(gpb_save);
  spe_writespeed->setObjectName("spe_writespeed");
  spe_writespeed->setRange(1, 500);
  spe_writespeed->setValue(100);
  spe_writespeed->setSuffix(QStringLiteral(" 行/秒"));
  spe_writespeed->setMinimumWidth(96);
  spe_writespeed->setToolTip(QStringLiteral("触发源为Timer时，每秒写入的行数"));
  row2->addWidget(spe_writespeed);
  row2->addSpacing(16);
  chk_timecolumn = new QCheckBox(QStringLiteral("毫秒时间列"), gpb_save);
  chk_timecolumn->setObjectName("chk_timecolumn");
  chk_timecolumn->setToolTip(QStringLiteral("每行前加一列：从开始写入起的毫秒数"));
  row2->addWidget(chk_timecolumn);
  row2->addSpacing(16);
  btn_begin = new QPushButton(kStartCaption, gpb_save);
  btn_begin->setObjectName("btn_begin");
  btn_begin->setMinimumWidth(200);
  row2->addWidget(btn_begin);
  row2->addStretch(1);
  saveRows->addLayout(row1);
  saveRows->addLayout(row2);
  page->addWidget(gpb_save);

  gpb_data = new QGroupBox(QStringLiteral("数据选择"), this);
  gpb_data->setObjectName("gpb_data");
  auto* grid = new QGridLayout(gpb_data);
  for (int c = 0; c < orv::kCsvColumnCount; ++c) {
    sCheckBox[c] = new QCheckBox(QString::fromLatin1(orv::csvColumnHeader(c)), gpb_data);
    sCheckBox[c]->setObjectName(columnName(c));
  }
  // USER_DATA1 … 20 in four columns of five; then the sensors and the angles below them.
  for (int c = 0; c < 20; ++c) grid->addWidget(sCheckBox[c], c % 5, c / 5);
  for (int c = 20; c < 26; ++c) grid->addWidget(sCheckBox[c], 5 + (c - 20), 0);
  for (int c = 26; c < 29; ++c) grid->addWidget(sCheckBox[c], 5 + (c - 26), 1);
  for (int c = 29; c < orv::kCsvColumnCount; ++c)
    grid->addWidget(sCheckBox[c], 5 + (c - 29) % 6, 2 + (c - 29) / 6);
  grid->setColumnStretch(4, 1);
  // Row 11 is just below the last used row, 10, so its stretch keeps the boxes packed at the top.
  grid->setRowStretch(11, 1);
  page->addWidget(gpb_data, 1);

  tim_save = new QTimer(this);
  tim_save->setObjectName("tim_save");
  // Single shot: each tick re-arms itself through scheduleNextRow, so ticks follow the row
  // deadlines rather than a fixed interval.
  tim_save->setSingleShot(true);
  tim_save->setTimerType(Qt::PreciseTimer);
  connect(tim_save, &QTimer::timeout, this, &CsvRecordingPage::tim_saveTimer);
  connect(btn_saveaddr, &QPushButton::clicked, this, &CsvRecordingPage::btn_saveaddrClick);
  connect(btn_begin, &QPushButton::clicked, this, &CsvRecordingPage::btn_beginClick);
  connect(btn_openfolder, &QPushButton::clicked, this, &CsvRecordingPage::btn_openfolderClick);
  connect(cbb_writeevt, &QComboBox::currentIndexChanged, this,
          &CsvRecordingPage::cbb_writeevtChange);
  // Queued: a failure is shown once the current event is done, never from inside it.
  connect(m_recorder, &CsvRecorder::writeFailed, this, &CsvRecordingPage::failRecording,
          Qt::QueuedConnection);
  m_statusTimer = new QTimer(this);
  m_statusTimer->setInterval(250);
  connect(m_statusTimer, &QTimer::timeout, this, &CsvRecordingPage::showStatus);
  // FormShow runs before loadSettings so that a saved, user-chosen path replaces the automatic
  // one.
  FormShow();
  loadSettings();
}

namespace {
const char* const kSettingsFile = "EXCELSET.INI";
const char* const kSection = "EXCEL";
}  // namespace

void CsvRecordingPage::loadSettings() {
  const orv::IniFile ini(orv::filePath(m_host.state().PROGRAM_DATA_FILE + kSettingsFile));
  if (!ini.loaded()) return;  // first start: the specified defaults
  for (int c = 0; c < orv::kCsvColumnCount; ++c)
    sCheckBox[c]->setChecked(ini.readBool(kSection, columnName(c).toStdString(), false));
  chk_timecolumn->setChecked(ini.readBool(kSection, "TimeColumn", false));
  const int trigger =
      cbb_writeevt->findText(QString::fromStdString(ini.readString(kSection, "Trigger", "Timer")));
  cbb_writeevt->setCurrentIndex(trigger >= 0 ? trigger : 0);
  // QSpinBox clamps the stored rate into 1 … 500.
  spe_writespeed->setValue(ini.readInteger(kSection, "Rate", 100));
  // Only a path the user chose is kept; an automatic one is made afresh at each start.
  const QString path = QString::fromStdString(ini.readString(kSection, "Path", ""));
  if (!path.isEmpty()) edt_saveaddr->setText(path);
}

bool CsvRecordingPage::saveSettings() {
  const QString file = m_host.state().PROGRAM_DATA_FILE + kSettingsFile;
  orv::IniFile ini(orv::filePath(file));
  for (int c = 0; c < orv::kCsvColumnCount; ++c)
    ini.writeBool(kSection, columnName(c).toStdString(), sCheckBox[c]->isChecked());
  ini.writeBool(kSection, "TimeColumn", chk_timecolumn->isChecked());
  ini.writeString(kSection, "Trigger", cbb_writeevt->currentText().toStdString());
  ini.writeInteger(kSection, "Rate", spe_writespeed->value());
  const QString path = edt_saveaddr->text();
  // The automatic path is stored as empty, so the next start makes a fresh automatic name.
  ini.writeString(kSection, "Path", path == m_autoPath ? std::string() : path.toStdString());
  std::string error;
  if (ini.save(&error)) return true;
  AddLog(QStringLiteral("设置文件%1保存失败：").arg(QLatin1String(kSettingsFile)) +
         QString::fromStdString(error));
  // The failure is logged and handed to noteSaveFailure; callers in this file ignore the false
  // result.
  noteSaveFailure(m_host.state(), file, QString::fromStdString(error));
  return false;
}

void CsvRecordingPage::btn_openfolderClick() {
  // Opens the folder of the path in the edit, or the default folder when that folder does not
  // exist.
  QString folder = QFileInfo(edt_saveaddr->text()).absolutePath();
  if (!QFileInfo(folder).isDir()) folder = defaultFolder();
  // When set, m_folderOpener takes the place of the desktop service.
  if (m_folderOpener) {
    m_folderOpener(folder);
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

CsvRecordingPage::~CsvRecordingPage() {
  // Stopping here writes what waits in the recorder and the file's closing line end.
  if (recording()) stopRecording();
}

// ---- file names ----

QString CsvRecordingPage::defaultFileName(const QString& shortDate, const QString& longTime) {
  return orv::datedFileName(QStringLiteral("DATA"), QStringLiteral("csv"), shortDate, longTime);
}

QString CsvRecordingPage::defaultFileName() {
  return orv::datedFileNameNow(QStringLiteral("DATA"), QStringLiteral("csv"));
}

QString CsvRecordingPage::withCsvExtension(const QString& path) {
  return orv::withExtension(path, QStringLiteral("csv"));
}

QString CsvRecordingPage::defaultFolder() const {
  const QString desktop = GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY);
  // The trailing slash lets a file name be appended directly.
  if (!desktop.isEmpty() && QFileInfo(desktop).isDir()) return desktop + '/';
  // No desktop folder (a server install, a user without one): the data folder always exists.
  return m_host.state().PROGRAM_DATA_FILE;
}

QString CsvRecordingPage::freshDefaultPath() const {
  const QString name = defaultFileName();
  // left(size − 4) drops the ".csv" that defaultFileName ends with, so a clash gives base(2).csv,
  // then base(3).csv, and so on.
  const QString base = defaultFolder() + name.left(name.size() - 4);
  QString path = base + QStringLiteral(".csv");
  // A stop within the same second as the start must not hand out the finished file's name.
  for (int n = 2; QFileInfo::exists(path) || path == m_recorder->path(); ++n)
    path = base + QStringLiteral("(%1).csv").arg(n);
  return path;
}

void CsvRecordingPage::FormShow() {
  // m_autoPath remembers the generated path, so later code can tell it apart from one the user
  // chose.
  m_autoPath = defaultFolder() + defaultFileName();
  edt_saveaddr->setText(m_autoPath);
}

void CsvRecordingPage::setChosenPath(const QString& path) {
  edt_saveaddr->setText(withCsvExtension(path));
}

void CsvRecordingPage::btn_saveaddrClick() {
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("保存"), defaultFolder() + defaultFileName(), QStringLiteral("*.csv"));
  if (!path.isEmpty()) setChosenPath(path);
}

void CsvRecordingPage::cbb_writeevtChange() {
  // The rate matters only for the Timer trigger at index 0.
  spe_writespeed->setEnabled(cbb_writeevt->currentIndex() == 0);
}

// ---- recording ----

bool CsvRecordingPage::recording() const { return m_recorder->isOpen(); }

char CsvRecordingPage::decimalSeparator() const {
  const QString point = QLocale().decimalPoint();
  // toLatin1 gives 0 for a separator outside Latin-1; that case, like an empty separator, falls
  // back to '.'.
  const char c = point.isEmpty() ? '.' : point.at(0).toLatin1();
  return c ? c : '.';
}

void CsvRecordingPage::btn_beginClick() {
  // The caption serves as the state: it decides whether a click starts or stops.
  if (btn_begin->text() == kStartCaption)
    startRecording();
  else
    stopRecording();
}

void CsvRecordingPage::startRecording() {
  // The choices are copied at start, so rows never read the widgets, which are locked below
  // anyway.
  for (int c = 0; c < orv::kCsvColumnCount; ++c)
    m_columns[static_cast<size_t>(c)] = sCheckBox[c]->isChecked();
  m_timeColumn = chk_timecolumn->isChecked();
  m_separator = decimalSeparator();
  QString error;
  // On failure nothing else changes: the controls stay enabled and no settings are saved.
  if (!m_recorder->start(edt_saveaddr->text(), &error)) {
    showMessage(this, MessageKind::Error, error);
    return;
  }
  saveSettings();
  btn_begin->setText(kStopCaption);
  gpb_data->setEnabled(false);
  cbb_writeevt->setEnabled(false);
  chk_timecolumn->setEnabled(false);
  // The leading lines, the banner and the header all go in before any row.
  m_recorder->addLine(",");
  m_recorder->addLine(orv::toAnsi(bannerLine()));
  m_recorder->addLine(QByteArray::fromStdString(orv::csvHeaderLine(m_columns, m_timeColumn)));
  m_rows = 0;
  m_timerRows = 0;
  m_skipped = 0;
  // m_startMs is the baseline for the elapsed times, the time column and the row deadlines.
  m_startMs = now();
  m_statusTimer->start();
  showStatus();
  m_host.state().CSV_WRITE_ENABLE = true;
  // A rate of 0 means rows come from events, and tim_saveTimer then returns at once.
  m_rate = cbb_writeevt->currentIndex() == 0 ? spe_writespeed->value() : 0;
  if (m_rate > 0) scheduleNextRow();
}

void CsvRecordingPage::stopRecording() {
  if (!recording()) return;
  // The flag is cleared first, so event triggers stop adding rows before the file closes.
  m_host.state().CSV_WRITE_ENABLE = false;
  tim_save->stop();
  QString error;
  const bool ok = m_recorder->stop(&error);
  leaveRecording();
  if (!ok) showMessage(this, MessageKind::Error, error);
}

// Shared by a normal stop and a failure. It runs after the recorder has closed, so
// freshDefaultPath still sees the finished file's name.
void CsvRecordingPage::leaveRecording() {
  m_statusTimer->stop();
  showStatus();
  btn_begin->setText(kStartCaption);
  gpb_data->setEnabled(true);
  cbb_writeevt->setEnabled(true);
  chk_timecolumn->setEnabled(true);
  // The next start must not replace this recording under the same automatic name.
  if (edt_saveaddr->text() == m_autoPath) {
    m_autoPath = freshDefaultPath();
    edt_saveaddr->setText(m_autoPath);
  }
}

void CsvRecordingPage::failRecording(const QString& error) {
  if (!recording()) return;
  // The file is given up as it stands (whole rows only); trying to write its end again would
  // only fail a second time with a less useful reason.
  m_host.state().CSV_WRITE_ENABLE = false;
  tim_save->stop();
  // abandon is used here rather than stop: nothing more is written to the file.
  m_recorder->abandon();
  leaveRecording();
  showMessage(this, MessageKind::Error, error + QStringLiteral("\n记录已停止。"));
}

void CsvRecordingPage::showStatus() {
  if (!lbl_status) return;
  // Nothing is shown before the first recording of this page.
  if (!recording() && m_rows == 0 && m_skipped == 0) {
    lbl_status->clear();
    return;
  }
  QString text =
      QStringLiteral("%1 %2行，用时%3")
          .arg(recording() ? QStringLiteral("● 记录中：已写入") : QStringLiteral("已写入"))
          .arg(m_rows)
          .arg(elapsedText(now() - m_startMs));
  if (m_skipped > 0) text += QStringLiteral("，跳过%1行（程序停顿）").arg(m_skipped);
  lbl_status->setText(text);
}

void CsvRecordingPage::FormClose(QObject*, int&) {
  stopRecording();
  saveSettings();
}

// m_clock lets the time be supplied from outside; otherwise the timer started in the constructor
// is used.
qint64 CsvRecordingPage::now() const { return m_clock ? m_clock() : m_elapsed.elapsed(); }

void CsvRecordingPage::scheduleNextRow() {
  const qint64 next = orv::csvRowDeadline(m_timerRows + 1, m_rate);
  // Waits until the deadline of row m_timerRows + 1. The delay is clamped at 0 when that deadline
  // has already passed.
  tim_save->start(static_cast<int>(std::max<qint64>(0, next - (now() - m_startMs))));
}

void CsvRecordingPage::tim_saveTimer() {
  if (!recording() || m_rate <= 0) return;
  const qint64 due = orv::csvRowsDue(now() - m_startMs, m_rate);
  // If no new deadline has been reached, the tick only re-arms the timer. Example: with 5 rows due
  // and m_timerRows at 2, two rows count as skipped, m_timerRows becomes 5 and one row is written.
  if (due > m_timerRows) {
    // One row for this tick; deadlines the program missed while it stood still are counted,
    // not written as copies of the same values.
    m_skipped += due - m_timerRows - 1;
    m_timerRows = due;
    WriteDataToCSV();
  }
  if (recording()) scheduleNextRow();
}

void CsvRecordingPage::WriteDataToCSV() {
  if (!recording()) return;
  const qint64 elapsed = now() - m_startMs;
  m_recorder->addLine(QByteArray::fromStdString(
      orv::csvRowLine(m_host.state().tele, m_columns, m_separator, m_timeColumn, elapsed)));
  ++m_rows;
  emit rowTaken(m_rows, elapsed);
}

void CsvRecordingPage::csvTrigger(orv::CsvTrigger which) {
  if (!m_host.state().CSV_WRITE_ENABLE || !recording()) return;
  // A row is taken when the frame that carries the chosen value has been stored.
  const orv::TelemetryField* f =
      orv::valueField(cbb_writeevt->currentIndex() - 1 - orv::kUserValueCount);
  const uint8_t frame = which == orv::CsvTrigger::Status ? 0x01 : 0x02;
  if (f && f->frame == frame) WriteDataToCSV();
}

void CsvRecordingPage::userValueDecoded(int s) {
  if (!m_host.state().CSV_WRITE_ENABLE || !recording()) return;
  // User value s sits at combo index s + 1, right after Timer.
  if (cbb_writeevt->currentIndex() == s + 1) WriteDataToCSV();
}
