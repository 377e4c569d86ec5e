/*
 * Builds the flight controller settings page and keeps its eighteen PID rows in step with the
 * board, the user and files on disk. Spin box edits mark rows as modified. Board read-backs come
 * in through setPidFrameValues, which records them in m_board and compares them with m_written.
 * Writes go through a PidUploader that pulls each frame's values from the boxes at send time, and
 * whose frame states feed onFrameState. Rows can be saved to or loaded from PID set files. Row
 * names live in an INI file that is loaded at construction and saved on close. The calibration and
 * trim buttons only send commands or change shared telemetry state.
 */
#include "FcSettingsPage.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "BootHandshake.h"
#include "FilePath.h"
#include "IniFile.h"
#include "LinkServices.h"
#include "NumericEdit.h"
#include "OrvVersion.h"
#include "PidRowIndicator.h"
#include "PidSpinBox.h"
#include "UiMessages.h"
#include "UplinkSend.h"

namespace {

// Appended straight to the data folder path in pidNameFile, with no separator added.
constexpr const char* kPidNameFile = "PIDNAME.INI";
constexpr const char* kPidSection = "PID";
// Lower-case column letters used in the spin boxes' object names; markReadBack upper-cases the
// first character for its mismatch text.
constexpr const char* kColumns[3] = {"p", "i", "d"};

// Takes a 1-based row number, as LoadPidNames passes it.
QString defaultPidName(int row) { return PidSetFile::defaultName(row); }

// Large icon button with its caption under the icon, used for the calibration and write/read
// buttons.
QToolButton* iconButton(QWidget* parent, const char* name, const QString& caption,
                        const char* icon) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(caption);
  b->setIcon(QIcon(QString::fromLatin1(icon)));
  b->setIconSize(QSize(60, 60));
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setAutoRaise(true);
  return b;
}

QToolButton* arrowButton(QWidget* parent, const char* name, Qt::ArrowType arrow) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setArrowType(arrow);
  b->setFixedSize(34, 34);
  return b;
}

QLabel* centredLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

}  // namespace

FcSettingsPage::FcSettingsPage(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_set");
  connect(&host.events(), &PageEvents::linkOpened, this, &FcSettingsPage::linkOpened);
  // The uploader shares the host's acknowledgement state and asks for a frame's values only when
  // it sends that frame, so edits made before the write starts are what gets sent; frames are
  // numbered from 1 here.
  m_uploader = new PidUploader(
      m_host.state().ack, [this](int n) { return pidFrameValues(n); }, this);
  connect(m_uploader, &PidUploader::frameStateChanged, this, &FcSettingsPage::onFrameState);

  auto* top = new QHBoxLayout;
  // Stretch factors 3:2:3 give the trim group less width than the calibration and flight mode
  // groups.
  top->addWidget(buildCalibrationGroup(), 3);
  top->addWidget(buildTrimGroup(), 2);
  top->addWidget(buildFlightModeGroup(), 3);

  auto* page = new QVBoxLayout(this);
  page->addWidget(buildPidGroup());
  page->addLayout(top);
  page->addStretch(1);
  page->addWidget(buildBottomBar());
  // Runs after buildPidGroup has created every name edit, since LoadPidNames writes into edt.
  FormCreate();
}

FcSettingsPage::~FcSettingsPage() {}

QGroupBox* FcSettingsPage::buildPidGroup() {
  auto* group = new QGroupBox(QStringLiteral("PID设置"), this);
  auto* outer = new QVBoxLayout(group);
  auto* blocks = new QHBoxLayout;
  // Three side-by-side blocks of six rows each make the eighteen rows; each block has its own
  // grid.
  for (int block = 0; block < 3; ++block) {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    const char* const kTitles[3] = {"P", "I", "D"};
    for (int c = 0; c < 3; ++c) grid->addWidget(centredLabel(kTitles[c], group), 0, 2 + c);
    for (int i = 0; i < 6; ++i) {
      // Row numbers are 1-based and array indexes 0-based; for example, block 1 and i = 2 give row
      // 9 and index 8.
      const int row = block * 6 + i + 1;
      const int k = row - 1;
      grid->addWidget(centredLabel(QString::number(row), group), i + 1, 0);
      edt[k] = new QLineEdit(group);
      edt[k]->setObjectName(QStringLiteral("edt%1").arg(row));
      edt[k]->setFixedWidth(64);
      grid->addWidget(edt[k], i + 1, 1);
      for (int c = 0; c < 3; ++c) {
        spe_pid[k][c] = new PidSpinBox(group);
        spe_pid[k][c]->setObjectName(QStringLiteral("spe_pid_%1_%2").arg(row).arg(kColumns[c]));
        spe_pid[k][c]->setMinimumWidth(72);
        grid->addWidget(spe_pid[k][c], i + 1, 2 + c);
        connect(spe_pid[k][c], qOverload<int>(&QSpinBox::valueChanged), this, [this, k] {
          // Values put in by setPidFrameValues come from the board, so they must not count as user
          // edits or light the modified dot.
          if (m_showingReadBack) return;
          m_userEdited = true;
          ind_pid[k]->setModified(true);
        });
      }
      ind_pid[k] = new PidRowIndicator(group);
      ind_pid[k]->setObjectName(QStringLiteral("ind_pid_%1").arg(row));
      // A column of its own, as wide as the dot: it never lies over the spin arrows.
      grid->addWidget(ind_pid[k], i + 1, 5, Qt::AlignCenter);
    }
    // Keeps column 5 wide enough for the dot even when no indicator in it is visible; every
    // indicator shares the size hint of the first one.
    grid->setColumnMinimumWidth(5, ind_pid[0]->sizeHint().width() + 2);
    blocks->addLayout(grid);
    if (block < 2) blocks->addSpacing(16);
  }
  outer->addLayout(blocks);
  lbl_pid_legend = new QLabel(group);
  lbl_pid_legend->setObjectName("lbl_pid_legend");
  // With ring set, the colour argument is ignored and a grey hollow circle is drawn instead.
  auto dot = [](const QColor& c, const QString& text, bool ring = false) {
    return ring ? QStringLiteral("<span style='color:#888'>○</span>&nbsp;%1").arg(text)
                : QStringLiteral("<span style='color:%1'>●</span>&nbsp;%2").arg(c.name(), text);
  };
  lbl_pid_legend->setText(
      QStringList{dot(QColor(0xB8, 0xBE, 0xC6), QStringLiteral("未写入/等待")),
                  dot(PidRowIndicator::modifiedColor(), QStringLiteral("已修改，未写入")),
                  dot(PidRowIndicator::colorOf(PidFrameState::Sending), QStringLiteral("正在写入")),
                  dot(PidRowIndicator::colorOf(PidFrameState::Acked), QStringLiteral("飞控已确认")),
                  dot(PidRowIndicator::colorOf(PidFrameState::Failed), QStringLiteral("写入失败")),
                  dot(QColor(), QStringLiteral("外圈：读回值与写入值不同"), true)}
          .join(QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;")));
  outer->addWidget(lbl_pid_legend);
  return group;
}

QGroupBox* FcSettingsPage::buildCalibrationGroup() {
  auto* group = new QGroupBox(QStringLiteral("传感器校准"), this);
  auto* row = new QHBoxLayout(group);
  btn_cal_gyr =
      iconButton(group, "btn_cal_gyr", QStringLiteral("陀螺仪校准"), ":/icons/cal_gyr.svg");
  btn_cal_acc =
      iconButton(group, "btn_cal_acc", QStringLiteral("加速度校准"), ":/icons/cal_acc.svg");
  btn_cal_mag = iconButton(group, "btn_cal_mag", QStringLiteral("罗盘校准"), ":/icons/cal_mag.svg");
  btn_cal_bar =
      iconButton(group, "btn_cal_bar", QStringLiteral("气压计校准"), ":/icons/cal_bar.svg");
  for (QToolButton* b : {btn_cal_gyr, btn_cal_acc, btn_cal_mag, btn_cal_bar}) row->addWidget(b);
  connect(btn_cal_gyr, &QToolButton::clicked, this, &FcSettingsPage::btn_cal_gyrClick);
  connect(btn_cal_acc, &QToolButton::clicked, this, &FcSettingsPage::btn_cal_accClick);
  connect(btn_cal_mag, &QToolButton::clicked, this, &FcSettingsPage::btn_cal_magClick);
  // The instrument page's sensor captions ask for a calibration: it is this page's button
  // press (a disabled button does nothing, as a click on it would).
  connect(&m_host.events(), &PageEvents::calibrationRequested, this,
          [this](PageEvents::Calibration which) {
            // Accelerometer and Gyroscope map to their own buttons; any other value maps to the
            // compass button, so this signal never reaches the barometer button.
            QToolButton* b = which == PageEvents::Accelerometer ? btn_cal_acc
                             : which == PageEvents::Gyroscope   ? btn_cal_gyr
                                                                : btn_cal_mag;
            // Going through click() instead of calling the slot means a disabled button ignores
            // the request, just as it ignores a user click.
            b->click();
          });
  connect(btn_cal_bar, &QToolButton::clicked, this, &FcSettingsPage::btn_cal_barClick);
  return group;
}

QGroupBox* FcSettingsPage::buildTrimGroup() {
  auto* group = new QGroupBox(QStringLiteral("姿态微调"), this);
  auto* cross = new QGridLayout;
  btn_angle_zero_pit_d = arrowButton(group, "btn_angle_zero_pit_d", Qt::UpArrow);
  btn_angle_zero_pit_a = arrowButton(group, "btn_angle_zero_pit_a", Qt::DownArrow);
  btn_angle_zero_rol_d = arrowButton(group, "btn_angle_zero_rol_d", Qt::LeftArrow);
  btn_angle_zero_rol_a = arrowButton(group, "btn_angle_zero_rol_a", Qt::RightArrow);
  cross->addWidget(btn_angle_zero_pit_d, 0, 1);
  cross->addWidget(btn_angle_zero_rol_d, 1, 0);
  cross->addWidget(btn_angle_zero_rol_a, 1, 2);
  cross->addWidget(btn_angle_zero_pit_a, 2, 1);

  auto* values = new QGridLayout;
  nbe_angle_zero_rol = new NumericEdit(group);
  nbe_angle_zero_rol->setObjectName("nbe_angle_zero_rol");
  nbe_angle_zero_pit = new NumericEdit(group);
  nbe_angle_zero_pit->setObjectName("nbe_angle_zero_pit");
  for (NumericEdit* e : {nbe_angle_zero_rol, nbe_angle_zero_pit}) {
    e->setDisplayFormat(QStringLiteral("0.00"));
    e->setFixedWidth(72);
  }
  values->addWidget(new QLabel(QStringLiteral("ROL"), group), 0, 0);
  values->addWidget(nbe_angle_zero_rol, 0, 1);
  values->addWidget(new QLabel(QStringLiteral("PIT"), group), 1, 0);
  values->addWidget(nbe_angle_zero_pit, 1, 1);

  auto* row = new QHBoxLayout(group);
  row->addLayout(cross);
  row->addSpacing(12);
  row->addLayout(values);
  row->addStretch(1);
  connect(btn_angle_zero_pit_a, &QToolButton::clicked, this,
          &FcSettingsPage::btn_angle_zero_pit_aClick);
  connect(btn_angle_zero_pit_d, &QToolButton::clicked, this,
          &FcSettingsPage::btn_angle_zero_pit_dClick);
  connect(btn_angle_zero_rol_a, &QToolButton::clicked, this,
          &FcSettingsPage::btn_angle_zero_rol_aClick);
  connect(btn_angle_zero_rol_d, &QToolButton::clicked, this,
          &FcSettingsPage::btn_angle_zero_rol_dClick);
  return group;
}

QGroupBox* FcSettingsPage::buildFlightModeGroup() {
  // Shown for reference only: nothing reads, sends or stores these choices.
  auto* group = new QGroupBox(QStringLiteral("飞行模式"), this);
  auto* grid = new QGridLayout(group);
  auto combo = [group](const char* name, const QStringList& items) {
    auto* c = new QComboBox(group);
    c->setObjectName(name);
    c->addItems(items);
    return c;
  };
  // The three AUX1 mode boxes start with no items.
  cbb_aux1_mode1 = combo("cbb_aux1_mode1", {});
  cbb_aux1_mode2 = combo("cbb_aux1_mode2", {});
  cbb_aux1_mode3 = combo("cbb_aux1_mode3", {});
  cbb_aux2_fun = combo("cbb_aux2_fun", {QStringLiteral("无"), QStringLiteral("返航")});
  cbb_aux3_fun = combo("cbb_aux3_fun", {QStringLiteral("无"), QStringLiteral("无头模式")});
  const struct {
    const char* channel;
    const char* role;
    const char* range;
    QComboBox* box;
  } rows[] = {
      {"AUX1", "模式1", "PWM<1350", cbb_aux1_mode1}, {"", "模式2", "1350~1650", cbb_aux1_mode2},
      {"", "模式3", "PWM>1650", cbb_aux1_mode3},     {"AUX2", "功能", "PWM>1650", cbb_aux2_fun},
      {"AUX3", "功能", "PWM>1650", cbb_aux3_fun},
  };
  int r = 0;
  for (const auto& row : rows) {
    // An empty channel string leaves column 0 blank, so the three AUX1 mode rows sit under the
    // single AUX1 label.
    if (*row.channel) grid->addWidget(new QLabel(QString::fromUtf8(row.channel), group), r, 0);
    grid->addWidget(new QLabel(QString::fromUtf8(row.role), group), r, 1);
    grid->addWidget(new QLabel(QString::fromUtf8(row.range), group), r, 2);
    grid->addWidget(row.box, r, 3);
    ++r;
  }
  grid->setColumnStretch(3, 1);
  return group;
}

QWidget* FcSettingsPage::buildBottomBar() {
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  btn_write_set =
      iconButton(bar, "btn_write_set", QStringLiteral("写入飞控"), ":/icons/pid_write.svg");
  btn_read_set =
      iconButton(bar, "btn_read_set", QStringLiteral("读取飞控"), ":/icons/pid_read.svg");
  btn_save_pidfile = new QToolButton(bar);
  btn_save_pidfile->setObjectName("btn_save_pidfile");
  btn_save_pidfile->setText(QStringLiteral("保存到文件"));
  btn_save_pidfile->setToolTip(QStringLiteral("把界面上的18组PID参数和名称保存为文本文件"));
  btn_load_pidfile = new QToolButton(bar);
  btn_load_pidfile->setObjectName("btn_load_pidfile");
  btn_load_pidfile->setText(QStringLiteral("从文件载入"));
  btn_load_pidfile->setToolTip(
      QStringLiteral("从文本文件载入PID参数：有改动的行会标出，按“写入飞控”才会写入"));
  auto* files = new QVBoxLayout;
  files->addWidget(btn_save_pidfile);
  files->addWidget(btn_load_pidfile);
  row->addStretch(1);
  row->addWidget(btn_write_set);
  row->addSpacing(24);
  row->addWidget(btn_read_set);
  row->addSpacing(24);
  row->addLayout(files);
  row->addStretch(1);
  connect(btn_write_set, &QToolButton::clicked, this, &FcSettingsPage::btn_write_setClick);
  connect(btn_read_set, &QToolButton::clicked, this, &FcSettingsPage::btn_read_setClick);
  connect(btn_save_pidfile, &QToolButton::clicked, this, &FcSettingsPage::btn_save_pidfileClick);
  connect(btn_load_pidfile, &QToolButton::clicked, this, &FcSettingsPage::btn_load_pidfileClick);
  const QString filter = QStringLiteral("PID参数 (*.txt);;所有文件 (*)");
  // Default dialog choosers; setPidFileChoosers can replace them, and both click handlers treat an
  // empty path as a cancel.
  m_openChooser = [this, filter] {
    return QFileDialog::getOpenFileName(this, QStringLiteral("从文件载入"), QString(), filter);
  };
  m_saveChooser = [this, filter] {
    return QFileDialog::getSaveFileName(this, QStringLiteral("保存到文件"),
                                        QStringLiteral("pid.txt"), filter);
  };
  return bar;
}

// The only setup step: it loads the saved row names.
void FcSettingsPage::FormCreate() { LoadPidNames(); }

// Always lets the window close; a failed save is reported by SavePidNames.
void FcSettingsPage::FormCloseQuery(QObject*, bool&) { SavePidNames(); }

QString FcSettingsPage::pidNameFile() const {
  return m_host.state().PROGRAM_DATA_FILE + QLatin1String(kPidNameFile);
}

// Names are kept as UTF-8, so any name the user types comes back unchanged.
void FcSettingsPage::LoadPidNames() {
  // A missing key gives the row's default name, so an absent or empty INI file leaves every row
  // with its default.
  const orv::IniFile ini(orv::filePath(pidNameFile()));
  for (int row = 1; row <= orv::kPidRows; ++row) {
    const std::string key = "NAME" + std::to_string(row);
    // Keys run from NAME1 to NAME18 in the PID section and map to edt[row - 1].
    edt[row - 1]->setText(QString::fromStdString(
        ini.readString(kPidSection, key, defaultPidName(row).toStdString())));
  }
}

void FcSettingsPage::SavePidNames() {
  orv::IniFile ini(orv::filePath(pidNameFile()));
  for (int row = 1; row <= orv::kPidRows; ++row)
    ini.writeString(kPidSection, "NAME" + std::to_string(row), edt[row - 1]->text().toStdString());
  // A folder that cannot be written keeps the old names; closing goes on, but the user is told.
  std::string error;
  // On failure, the reason goes to the log and is also passed to noteSaveFailure along with the
  // file's path.
  if (!ini.save(&error)) {
    AddLog(QStringLiteral("设置文件%1保存失败：").arg(QLatin1String(kPidNameFile)) +
           QString::fromStdString(error));
    noteSaveFailure(m_host.state(), pidNameFile(), QString::fromStdString(error));
  }
}

// Frame n is 1-based here, while setPidFrameValues takes 0-based frames.
orv::PidFrameValues FcSettingsPage::pidFrameValues(int n) const {
  orv::PidFrameValues v{};
  // Out-of-range frame numbers give an all-zero result, not an error.
  if (n < 1 || n > orv::kPidFrames) return v;
  for (int k = 0; k < orv::kPidValuesPerFrame; ++k)
    v[k] = spe_pid[3 * (n - 1) + k / 3][k % 3]->value();
  return v;
}

void FcSettingsPage::setPidFrameValues(int n, const int16_t (&values)[9]) {
  // n is 0-based: frame 0 carries rows 1 to 3, and values[3r + c] is column c of the frame's r-th
  // row.
  if (n < 0 || n >= orv::kPidFrames) return;
  // Suppresses the spin boxes' edit handler while the board's values are being shown, so
  // m_userEdited stays unchanged.
  m_showingReadBack = true;
  for (int r = 0; r < 3; ++r) {
    const int k = 3 * n + r;
    std::array<int32_t, 3> readBack{};
    for (int c = 0; c < 3; ++c) {
      readBack[c] = values[3 * r + c];
      spe_pid[k][c]->setValue(readBack[c]);
    }
    ind_pid[k]->setModified(false);  // the boxes show the board's values again
    // Compared against the value last confirmed by a write; m_board then holds the read value for
    // backups.
    markReadBack(k, readBack);
    m_board[k] = readBack;
  }
  m_showingReadBack = false;
  // One bit per frame read since the last request or link open. With six frames, the set is
  // complete at (1 << 6) − 1 = 63, and only then does the page count as read on this link.
  m_framesRead |= 1u << n;
  if (m_framesRead == (1u << orv::kPidFrames) - 1) {
    // Cleared so that the next complete read logs again.
    m_framesRead = 0;
    m_readOnThisLink = true;
    AddLog(QStringLiteral("PID已读取：18组参数已从飞控读回"));
  }
}

// m_written is kept across links, so a read on a new link is still compared with the last
// confirmed write.
void FcSettingsPage::linkOpened() {
  m_readOnThisLink = false;
  m_framesRead = 0;
  m_board = {};
  m_boardText.clear();
}

void FcSettingsPage::markReadBack(int k, const std::array<int32_t, 3>& readBack) {
  // Rows never confirmed by a write show no mismatch ring.
  if (!m_written[k]) return;  // nothing written yet: nothing to compare with
  QStringList diffs;
  for (int c = 0; c < 3; ++c) {
    const int32_t w = (*m_written[k])[c];
    // Both travel as 16 bits: 65535 written reads back as −1 and is the same value.
    if (orv::wireValue16(w) == orv::wireValue16(readBack[c])) continue;
    diffs << QStringLiteral("%1 写入%2，读回%3")
                 .arg(QChar(kColumns[c][0]).toUpper())
                 .arg(w)
                 .arg(readBack[c]);
  }
  ind_pid[k]->setMismatch(diffs.join(QStringLiteral("；")));
}

// Frame n is 1-based here, as in pidFrameValues; each state is applied to that frame's three rows.
void FcSettingsPage::onFrameState(int n, PidFrameState state, const orv::PidFrameValues& values) {
  for (int r = 0; r < 3; ++r) {
    const int k = 3 * (n - 1) + r;
    ind_pid[k]->setState(state);
    if (state == PidFrameState::Acked) {
      // Only an acknowledged frame counts as written; it also becomes the board's value on this
      // link and clears any earlier mismatch.
      m_written[k] = std::array<int32_t, 3>{values[3 * r], values[3 * r + 1], values[3 * r + 2]};
      m_board[k] = m_written[k];
      ind_pid[k]->setMismatch({});
    }
  }
}

void FcSettingsPage::btn_write_setClick() {
  // Right after a start every box shows 0: one click would write zeros into the board.
  LinkServices* link = linkServices();
  // The question appears only when the link is up, nothing has been read or edited, and no upload
  // is already running. With the link down it is skipped and start() is called directly.
  if (link && link->Link_OK && !m_readOnThisLink && !m_userEdited && !m_uploader->isRunning()) {
    // Button 0 is "仍然写入"; button 1, "取消", is passed as the default.
    const int answer = askQuestion(
        this,
        QStringLiteral(
            "还没有从飞控读取过PID参数，也没有修改过任何值：界面上是启动时的默认值（全部为0）。\n"
            "写入会把这些值写进飞控。建议先按“读取飞控”。\n\n确定要写入吗？"),
        {QStringLiteral("仍然写入"), QStringLiteral("取消")}, 1);
    if (answer != 0) {
      AddLog(QStringLiteral("已取消写入PID：尚未读取飞控参数"));
      return;
    }
  }
  // The backup must come before start(), because backupBoardSet returns early once the uploader is
  // running.
  backupBoardSet();
  m_uploader->start();
}

void FcSettingsPage::backupBoardSet() {
  // Cleared first, so lastBackup() is empty whenever this call makes no backup.
  m_lastBackup.clear();
  const QString folder = m_host.state().PROGRAM_DATA_FILE;
  LinkServices* link = linkServices();
  if (!link || !link->Link_OK || folder.isEmpty() || m_uploader->isRunning()) return;
  PidSet board = pidSet();
  for (int k = 0; k < orv::kPidRows; ++k) {
    // A backup is made only when all eighteen rows are known from this link; the names in it still
    // come from the edits.
    if (!m_board[k]) return;  // not all read on this link: nothing whole to keep
    board.rows[k].pid = *m_board[k];
  }
  const QString path = PidSetFile::backupPath(folder);
  // A failed backup is only logged; the write still goes ahead.
  if (const PidFileError e = PidSetFile::save(path, board)) {
    AddLog(QStringLiteral("写入前备份飞控PID参数失败：") + e.chinese());
    return;
  }
  m_lastBackup = path;
  AddLog(QStringLiteral("写入前已备份飞控当前PID参数：") + QDir::toNativeSeparators(path));
}

// Values come from the boxes, not from m_board, so unsent edits are included.
PidSet FcSettingsPage::pidSet() const {
  PidSet set;
  set.program = QStringLiteral(ORVGS_VERSION);
  set.board = m_boardText;
  for (int k = 0; k < orv::kPidRows; ++k) {
    set.rows[k].name = edt[k]->text();
    for (int c = 0; c < 3; ++c) set.rows[k].pid[c] = spe_pid[k][c]->value();
  }
  return set;
}

bool FcSettingsPage::savePidFile(const QString& path) {
  // A PidFileError that converts to true means the save failed; the reason is both logged and
  // shown.
  if (const PidFileError e = PidSetFile::save(path, pidSet())) {
    const QString text = QStringLiteral("PID参数未保存到“%1”：").arg(path) + e.chinese();
    AddLog(text);
    showMessage(this, MessageKind::Warning, text);
    return false;
  }
  AddLog(QStringLiteral("PID参数已保存到文件：") + QDir::toNativeSeparators(path));
  return true;
}

bool FcSettingsPage::loadPidFile(const QString& path) {
  PidSet set;
  // On a failed load nothing has been touched yet, so the page keeps its values.
  if (const PidFileError e = PidSetFile::load(path, &set)) {
    const QString text =
        QStringLiteral("未载入“%1”，界面上的参数没有改变：").arg(QFileInfo(path).fileName()) +
        e.chinese();
    AddLog(text);
    showMessage(this, MessageKind::Warning, text);
    return false;
  }
  // The boxes' own edit handler marks each row whose values change; nothing is sent.
  int changed = 0;
  // Only boxes whose value differs are set. Each change goes through the edit handler and marks
  // its row modified, and changed counts rows rather than values.
  for (int k = 0; k < orv::kPidRows; ++k) {
    bool rowChanged = false;
    for (int c = 0; c < 3; ++c) {
      if (spe_pid[k][c]->value() == set.rows[k].pid[c]) continue;
      spe_pid[k][c]->setValue(set.rows[k].pid[c]);
      rowChanged = true;
    }
    changed += rowChanged ? 1 : 0;
    // An empty name in the file keeps the row's current name; loaded names reach the INI file only
    // when the page closes.
    if (!set.rows[k].name.isEmpty()) edt[k]->setText(set.rows[k].name);
  }
  AddLog(QStringLiteral("已从文件载入PID参数：%1（%2组有改动，按“写入飞控”写入）")
             .arg(QFileInfo(path).fileName())
             .arg(changed));
  return true;
}

void FcSettingsPage::btn_save_pidfileClick() {
  const QString path = m_saveChooser ? m_saveChooser() : QString();
  if (!path.isEmpty()) savePidFile(path);
}

void FcSettingsPage::btn_load_pidfileClick() {
  const QString path = m_openChooser ? m_openChooser() : QString();
  if (!path.isEmpty()) loadPidFile(path);
}

void FcSettingsPage::btn_read_setClick() {
  // Throws away any partial earlier read so this request's frames must all arrive again.
  m_framesRead = 0;
  SendReadRequest(orv::kReadPidSet);
}
// Each calibration button only sends its command; there is no reply handling on this page.
void FcSettingsPage::btn_cal_accClick() { SendCommand(orv::kCmdCalAcc); }
void FcSettingsPage::btn_cal_gyrClick() { SendCommand(orv::kCmdCalGyr); }
void FcSettingsPage::btn_cal_magClick() { SendCommand(orv::kCmdCalMag); }
void FcSettingsPage::btn_cal_barClick() { SendCommand(orv::kCmdCalBar); }

// The trim is kept in single precision, as the telemetry state holds it; only the page shows
// it and nothing is sent. The shown text follows the field again at every click.
void FcSettingsPage::btn_angle_zero_pit_aClick() {
  float& f = m_host.state().tele.ANGLE_ZERO_PIT;
  // The sum is worked out in double, then stored as float. Repeated clicks build up float
  // rounding, which the 0.00 display hides.
  f = static_cast<float>(f + 0.1);
  nbe_angle_zero_pit->setValue(f);
}

void FcSettingsPage::btn_angle_zero_pit_dClick() {
  float& f = m_host.state().tele.ANGLE_ZERO_PIT;
  f = static_cast<float>(f - 0.1);
  nbe_angle_zero_pit->setValue(f);
}

void FcSettingsPage::btn_angle_zero_rol_aClick() {
  float& f = m_host.state().tele.ANGLE_ZERO_ROL;
  f = static_cast<float>(f + 0.1);
  nbe_angle_zero_rol->setValue(f);
}

void FcSettingsPage::btn_angle_zero_rol_dClick() {
  float& f = m_host.state().tele.ANGLE_ZERO_ROL;
  f = static_cast<float>(f - 0.1);
  nbe_angle_zero_rol->setValue(f);
}

// Keeps the board text for pidSet, so saved files and backups name the board; linkOpened clears
// it.
void FcSettingsPage::bootBoardInfo(const uint8_t* chars, size_t n) {
  setBoardText(BootHandshake::bareText(chars, n));
}
