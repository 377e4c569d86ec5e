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
#include "PidSpinBox.h"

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

void closeQuery(FcSettingsPage& page) {
  bool canClose = true;
  page.FormCloseQuery(&page, canClose);
  EXPECT_TRUE(canClose);
}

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
    EXPECT_EQ(QString::fromStdString(ini.readString("PID", key, "?")), names[k - 1]) << key;
  }
}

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
    box->setValue(0);
    box->selectAll();
    QTest::keyClicks(box, c.typed);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->value(), c.value) << "typed " << c.typed;
  }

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

}  // namespace
