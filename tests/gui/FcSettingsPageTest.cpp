// The settings page on its own: row names in PIDNAME.INI, the PID boxes' ranges, the controls
// other pages and the main window find by name.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "FakeHost.h"
#include "FcSettingsPage.h"
#include "IniFile.h"
#include "PidRowIndicator.h"
#include "PidSetFile.h"
#include "PidSpinBox.h"
#include "UiMessages.h"

namespace {

QStringList defaultNames() {
  QStringList names{"ROL", "PIT", "YAW", "ALT", "POS"};
  for (int k = 6; k <= 18; ++k) names << QStringLiteral("PID%1").arg(k);
  return names;
}

QStringList shownNames(FcSettingsPage& page) {
  QStringList names;
  for (int k = 1; k <= 18; ++k)
    names << page.findChild<QLineEdit*>(QStringLiteral("edt%1").arg(k))->text();
  return names;
}

// Runs the page's close handler as the window's close would; the test expects it to let the page
// close. PIDNAME.INI is checked only after this call and the page's destruction.
void closeQuery(FcSettingsPage& page) {
  bool canClose = true;
  page.FormCloseQuery(&page, canClose);
  EXPECT_TRUE(canClose);
}

// Before closing, the page shows the defaults but has not created PIDNAME.INI. Afterwards every
// key NAME1 to NAME18 under [PID] must exist and hold its row's default name.
TEST(SetPage, FirstStartShowsDefaultNamesAndExitWritesAllEighteen) {
  FakeHost host;
  const QString file = host.dataDir() + "PIDNAME.INI";
  {
    FcSettingsPage page(host);
    EXPECT_EQ(shownNames(page), defaultNames());
    EXPECT_FALSE(QFile::exists(file));
    closeQuery(page);
  }
  const orv::IniFile ini(QFile::encodeName(file).toStdString());
  ASSERT_TRUE(ini.loaded());
  const QStringList names = defaultNames();
  for (int k = 1; k <= 18; ++k) {
    const std::string key = "NAME" + std::to_string(k);
    EXPECT_TRUE(ini.hasKey("PID", key)) << key;
    // The "?" fallback cannot match any expected name, so a missing key fails here as well as at
    // hasKey.
    EXPECT_EQ(QString::fromStdString(ini.readString("PID", key, "?")), names[k - 1]) << key;
  }
}

// edt is zero-based: edt[3] is row 4 (default ALT) and edt[17] is row 18. The second page, on the
// same host, reads the file the first one wrote.
TEST(SetPage, RenamedRowsSurviveARestart) {
  FakeHost host;
  {
    FcSettingsPage page(host);
    page.edt[3]->setText(QStringLiteral("高度环"));
    page.edt[17]->setText(QString());  // an empty name is kept as empty, not as the default
    closeQuery(page);
  }
  FcSettingsPage page(host);
  QStringList expected = defaultNames();
  expected[3] = QStringLiteral("高度环");
  expected[17] = QString();
  EXPECT_EQ(shownNames(page), expected);
}

// The file has CRLF endings and mixed-case keys. NAME2 in [PID] renames row 2 and name7 renames
// row 7. NAME3 sits in [OTHER], so row 3 keeps YAW. All other rows fall back to their defaults.
TEST(SetPage, KeysMissingFromAHandEditedFileGiveTheirDefaults) {
  FakeHost host;
  QFile file(host.dataDir() + "PIDNAME.INI");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[PID]\r\nNAME2=PITCH\r\nname7=Rate\r\n[OTHER]\r\nNAME3=nope\r\n");
  file.close();
  FcSettingsPage page(host);
  QStringList expected = defaultNames();
  expected[1] = "PITCH";
  expected[6] = "Rate";  // key names compare without regard to case
  EXPECT_EQ(shownNames(page), expected);
}

TEST(SetPage, PidBoxesTakeTypedWholeNumbersUpTo65535AndShowSignedReadBacks) {
  FakeHost host;
  FcSettingsPage page(host);
  PidSpinBox* box = page.findChild<PidSpinBox*>("spe_pid_7_i");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->value(), 0);
  EXPECT_EQ(box->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);

  const struct {
    const char* typed;
    int value;
  } cases[] = {{"300", 300}, {"65535", 65535}, {"65536", 6553}, {"-5", 0}, {"12a", 12}};
  for (const auto& c : cases) {
    // Resetting to 0 and selecting all makes each case's typing replace the whole text, not append
    // to the last value.
    box->setValue(0);
    box->selectAll();
    QTest::keyClicks(box, c.typed);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->value(), c.value) << "typed " << c.typed;
  }

  // setValue takes -32768 although typing cannot go below 0, since values read back from the
  // flight controller are signed. Stepping keeps to the box's limits: up from -32768 gives -32767;
  // from 2, ten steps down stop at 0; from 65530, a hundred up stop at 65535.
  box->setValue(-32768);  // a read-back
  EXPECT_EQ(box->value(), -32768);
  box->stepBy(1);
  EXPECT_EQ(box->value(), -32767);
  box->stepBy(-5);  // never further down than it was
  EXPECT_EQ(box->value(), -32767);
  box->setValue(2);
  box->stepBy(-10);
  EXPECT_EQ(box->value(), 0);
  box->setValue(65530);
  box->stepBy(100);
  EXPECT_EQ(box->value(), 65535);
}

TEST(SetPage, NamedControlsExist) {
  FakeHost host;
  FcSettingsPage page(host);
  QStringList names;
  for (int k = 1; k <= 18; ++k)
    for (const char* c : {"p", "i", "d"}) names << QStringLiteral("spe_pid_%1_%2").arg(k).arg(c);
  for (const QString& n : names) EXPECT_TRUE(page.findChild<PidSpinBox*>(n)) << n.toStdString();

  const struct {
    const char* name;
    const char* caption;
  } buttons[] = {{"btn_cal_gyr", "陀螺仪校准"}, {"btn_cal_acc", "加速度校准"},
                 {"btn_cal_mag", "罗盘校准"},   {"btn_cal_bar", "气压计校准"},
                 {"btn_write_set", "写入飞控"}, {"btn_read_set", "读取飞控"}};
  for (const auto& b : buttons) {
    auto* button = page.findChild<QToolButton*>(b.name);
    ASSERT_TRUE(button) << b.name;
    EXPECT_EQ(button->text(), QString::fromUtf8(b.caption));
    EXPECT_FALSE(button->icon().pixmap(60, 60).isNull()) << b.name;  // compiled in
  }
  for (const char* n : {"btn_angle_zero_pit_d", "btn_angle_zero_pit_a", "btn_angle_zero_rol_d",
                        "btn_angle_zero_rol_a"})
    EXPECT_TRUE(page.findChild<QToolButton*>(n)) << n;
  EXPECT_EQ(page.findChild<QComboBox*>("cbb_aux2_fun")->currentText(), QStringLiteral("无"));
  EXPECT_EQ(page.findChild<QComboBox*>("cbb_aux3_fun")->currentText(), QStringLiteral("无"));
}

// "保存到文件" and "从文件载入": a saved set loads back into the rows, marking the rows it
// changes and sending nothing; a file that is empty, foreign or damaged is refused with the
// line at fault and changes nothing.
TEST(SetPage, PidFilesRoundTripAndBadFilesChangeNothing) {
  FakeHost host;
  FcSettingsPage page(host);
  QStringList warnings;
  const MessageHandler old = setMessageHandler([&](MessageKind kind, const QString& text) {
    if (kind == MessageKind::Warning) warnings << text;
  });
  for (int k = 0; k < 18; ++k)
    for (int c = 0; c < 3; ++c) page.spe_pid[k][c]->setValue(10 * k + c);
  // The name contains a space, and it must survive inside a tab-separated line.
  page.edt[3]->setText(QStringLiteral("高度 环"));
  const QString file = host.dataDir() + "set.txt";
  // Both choosers return the same path, so saving and loading skip their dialogs.
  page.setPidFileChoosers([&] { return file; }, [&] { return file; });
  page.btn_save_pidfile->click();
  QFile saved(file);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray text = saved.readAll();
  EXPECT_TRUE(text.startsWith("# orvgs PID set 1; program ")) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("4\t高度 环\t30\t31\t32\n").toUtf8()));

  // Rows changed since: the load restores them and marks exactly those as modified.
  for (int k = 0; k < 18; ++k) page.ind_pid[k]->setModified(false);
  page.spe_pid[6][1]->setValue(999);
  page.ind_pid[6]->setModified(false);
  page.edt[3]->setText("x");
  page.btn_load_pidfile->click();
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
  EXPECT_EQ(page.spe_pid[6][1]->value(), 61);
  EXPECT_EQ(page.edt[3]->text(), QStringLiteral("高度 环"));
  // Row 4's name is restored from "x" but the row is not marked; only row 7, whose value changed,
  // is.
  for (int k = 0; k < 18; ++k) EXPECT_EQ(page.ind_pid[k]->modified(), k == 6) << "row " << k + 1;

  const struct {
    const char* name;
    QByteArray bytes;
    QString says;
  } bad[] = {
      {"empty", "", QStringLiteral("文件是空的")},
      {"foreign", "[PID]\nNAME1=ROL\n", QStringLiteral("第1行：不是PID参数文件")},
      {"damaged", QByteArray(text).replace("\n9\t", "\n9\tx\t"), QStringLiteral("第11行：")},
  };
  for (const auto& c : bad) {
    warnings.clear();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.bytes);
    f.close();
    // Before each bad load, row 1 gets a value and a cleared mark. A changed value or a new mark
    // afterwards would show a partial load.
    page.spe_pid[0][0]->setValue(4242);
    page.ind_pid[0]->setModified(false);
    EXPECT_FALSE(page.loadPidFile(file)) << c.name;
    ASSERT_EQ(warnings.size(), 1) << c.name;
    EXPECT_TRUE(warnings[0].contains(c.says)) << c.name << ": " << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("没有改变"))) << c.name;
    EXPECT_EQ(page.spe_pid[0][0]->value(), 4242) << c.name;
    EXPECT_FALSE(page.ind_pid[0]->modified()) << c.name;
  }
  setMessageHandler(old);
}

}  // namespace
