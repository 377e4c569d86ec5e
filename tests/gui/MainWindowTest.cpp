/*
 * Tests the main window that the fixture's start() builds over a fresh data folder: its pages and
 * tabs, the defaults of a first start, and the INI files that closing writes and the next start
 * reads back. window.reset() destroys the running window, so each later start() reads only what
 * the files hold. The fixture collects message boxes in messages, save questions in questions
 * (answered through setQuestionHandler), opened files in opened and the log through logLines().
 * Timer slots such as tim_listItems1Timer are called directly, so each call is one status or
 * banner step with no waiting.
 */
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMap>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "FcSettingsPage.h"
#include "GlyphStatus.h"
#include "IniFile.h"
#include "MainWindowFixture.h"
#include "Marquee.h"
#include "NumericEdit.h"
#include "OnOffSlider.h"
#include "PageControl.h"
#include "Part.h"
#include "RadioGroup.h"
#include "StatusLabel.h"
#include "TerminalPage.h"
#include "TitleBar.h"

namespace {

using MainWindowTest = MainWindowFixture;

// Every Form_ page must be found by object name and sit directly in its TabSheet_ widget, checked
// through parentWidget() rather than anywhere below it.
TEST_F(MainWindowTest, CreatesEveryPageInItsTabSheet) {
  MainWindow* w = start();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("ORVEX地面站v4"));
  EXPECT_EQ(w->size(), QSize(1200, 740));
  EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
  const char* pages[][2] = {
      {"Form_rx1", "TabSheet_rx1"},         {"Form_rx2", "TabSheet_rx2"},
      {"Form_wave", "TabSheet_wave"},       {"Form_wave2", "TabSheet_wave2"},
      {"Form_wave3", "TabSheet_wave3"},     {"Form_state", "TabSheet_state"},
      {"Form_set", "TabSheet_set"},         {"Form_excel", "TabSheet_excel"},
      {"Form_control", "TabSheet_control"}, {"Form_binup", "TabSheet_binup"},
      {"Form_help", "TabSheet_help"},       {"Form_mavlink", "TabSheet_mavlink"},
      {"Form_cam", "TabSheet_cam"},         {"Form_map", "TabSheet_map"},
  };
  for (auto& p : pages) {
    QWidget* page = w->findChild<QWidget*>(p[0]);
    ASSERT_NE(page, nullptr) << p[0];
    EXPECT_EQ(page->parentWidget()->objectName(), p[1]) << p[0];
  }
  // Captions are checked by tab index; the visual order below is then the same ten indices from 9
  // down to 0.
  const QStringList mainTabs = {"基本收发", "高级收码", "数据波形", "定时波形", "飞控状态",
                                "飞控设置", "飞行控制", "EXCEL",    "其他功能", "程序设置"};
  ASSERT_EQ(part<PageControl>(w, "RzPageControl_form")->count(), mainTabs.size());
  for (int i = 0; i < mainTabs.size(); ++i)
    EXPECT_EQ(part<PageControl>(w, "RzPageControl_form")->tabText(i), mainTabs[i]);
  // Listed on the left edge in reverse sequence.
  EXPECT_EQ(part<PageControl>(w, "RzPageControl_form")->visualOrder(),
            (QList<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  // The second page control holds the pages reached through the "其他功能" tab.
  const QStringList otherTabs = {"二维波形", "帮助信息", "固件升级", "硬件测试",
                                 "MavLink",  "CAM",      "地图"};
  ASSERT_EQ(part<PageControl>(w, "RzPageControl_otherfun")->count(), otherTabs.size());
  for (int i = 0; i < otherTabs.size(); ++i)
    EXPECT_EQ(part<PageControl>(w, "RzPageControl_otherfun")->tabText(i), otherTabs[i]);
  // Index 3 is the "硬件测试" tab, and it must have no child widgets at all.
  EXPECT_TRUE(part<PageControl>(w, "RzPageControl_otherfun")
                  ->widget(3)
                  ->findChildren<QWidget*>()
                  .isEmpty());
  // At start: "其他功能" showing "CAM".
  EXPECT_EQ(w->activeTabCaption(), QStringLiteral("其他功能"));
  // The caption is looked up through currentIndex(), so this checks which tab is selected, not
  // only that a "CAM" tab exists.
  EXPECT_EQ(part<PageControl>(w, "RzPageControl_otherfun")
                ->tabText(part<PageControl>(w, "RzPageControl_otherfun")->currentIndex()),
            QStringLiteral("CAM"));
}

TEST_F(MainWindowTest, FirstStartCreatesTheDataFolderAndUsesDefaults) {
  // The data folder must be absent before the first start, so its creation below can only be the
  // window's doing.
  ASSERT_FALSE(QDir(dataDir()).exists());
  MainWindow* w = start();
  EXPECT_TRUE(QDir(dataDir()).exists());
  EXPECT_EQ(w->PROGRAM_DATA_FILE(), dataDir());
  // Index 0 of the baud list is 1200.
  EXPECT_EQ(part<QComboBox>(w, "cbb_baud")->currentText(), "1200");  // missing key: index 0
  EXPECT_EQ(part<QComboBox>(w, "cbb_comname")->currentText(), "COM1");
  EXPECT_EQ(part<RadioGroup>(w, "rdg_linkmode")->itemIndex(), 0);
  EXPECT_TRUE(part<OnOffSlider>(w, "sSlider_datasumcheck")->isOn());
  EXPECT_FALSE(part<OnOffSlider>(w, "sSlider_mavlink")->isOn());
  EXPECT_FALSE(part<OnOffSlider>(w, "sSlider_flycontrol")->isOn());
  EXPECT_EQ(part<NumericEdit>(w, "nbe_tcp_ip_1")->value(), 255);
  EXPECT_TRUE(w->receive().parser().DATA_ERROR);
  EXPECT_FALSE(w->Link_OK());
  const QStringList log = logLines();
  // Four lines are logged at start; the banner test skips them with mid(4).
  ASSERT_EQ(log.size(), 4);
  EXPECT_EQ(log[0], QStringLiteral("欢迎使用ORVEX地面站！"));
  // Status bar at start.
  EXPECT_EQ(part<GlyphStatus>(w, "RzGlyphStatus_armed")->caption(), QStringLiteral("锁定"));
  // Image index 4 is the locked glyph; the telemetry test expects 5 once FLY_ARMED is set.
  EXPECT_EQ(part<GlyphStatus>(w, "RzGlyphStatus_armed")->imageIndex(), 4);
  // A carriage return splits each status label into two lines, and '#' fills in for values not
  // known yet.
  EXPECT_EQ(part<StatusLabel>(w, "RzLabel_rxtx")->text(), "RX:0\rTX:0");
  EXPECT_EQ(part<StatusLabel>(w, "RzLabel_linktype")->text(), "COM:#\rBAUD:#");
  EXPECT_EQ(part<QToolButton>(w, "btn_link")->text(), QStringLiteral("打开连接"));
  // One status step after start sets the data-error glyph to image 6, with no frames received.
  w->tim_listItems1Timer();
  EXPECT_EQ(part<GlyphStatus>(w, "RzGlyphStatus_dataerror")->imageIndex(), 6);
}

// Only args[1] is compared, exactly and case-sensitively, so "-fast" after other options does not
// count, while --port and --baud are read after it.
TEST(StartOptions, OnlyAnExactFirstArgumentMeansFast) {
  struct {
    QStringList args;
    bool fast;
  } cases[] = {{{"orvgs", "-fast"}, true},
               {{"orvgs"}, false},
               {{"orvgs", "-Fast"}, false},
               {{"orvgs", "--port", "/dev/ttyUSB0", "-fast"}, false},
               {{"orvgs", "-fast", "--port", "/dev/x", "--baud", "250000"}, true}};
  for (auto& c : cases)
    EXPECT_EQ(StartOptions::fromArguments(c.args).fast, c.fast) << c.args.join(' ').toStdString();
  StartOptions o =
      StartOptions::fromArguments({"orvgs", "-fast", "--port", "/dev/x", "--baud", "250000"});
  EXPECT_EQ(o.port, "/dev/x");
  EXPECT_EQ(o.baud, "250000");
}

// Kinds 1 and 2 are the TCP and UDP choices of the link radio group; clicking the link button must
// leave the link closed, its caption unchanged, the settings group enabled and no message shown.
TEST_F(MainWindowTest, TcpOrUdpLinkKindOpensNothing) {
  MainWindow* w = start();
  for (int kind : {1, 2}) {
    part<RadioGroup>(w, "rdg_linkmode")->setItemIndex(kind);
    QTest::mouseClick(part<QToolButton>(w, "btn_link"), Qt::LeftButton);
    EXPECT_FALSE(w->Link_OK());
    EXPECT_EQ(part<QToolButton>(w, "btn_link")->text(), QStringLiteral("打开连接"));
    EXPECT_TRUE(part<QGroupBox>(w, "gpb_linkset")->isEnabled());
  }
  EXPECT_TRUE(messages.isEmpty());
}

// AddLog puts the line in the banner and restarts the 1 ms timer; the first tick stops scrolling
// and switches to a 5000 ms hold, and the tick after the hold stops the timer and brings back the
// scrolling default caption.
TEST_F(MainWindowTest, BannerHoldsEachLogLineForFiveSeconds) {
  MainWindow* w = start();
  QTimer& t = *part<QTimer>(w, "tim_listItem2");
  AddLog("first");
  EXPECT_EQ(part<Marquee>(w, "RzMarqueeStatus1")->caption(), "first");
  EXPECT_TRUE(t.isActive());
  EXPECT_EQ(t.interval(), 1);
  w->tim_listItems2Timer();  // the 1 ms tick: stop scrolling, hold for 5000 ms
  EXPECT_FALSE(part<Marquee>(w, "RzMarqueeStatus1")->scrolling());
  EXPECT_EQ(t.interval(), 5000);
  EXPECT_TRUE(t.isActive());
  AddLog("second");  // a newer line within the five seconds restarts them
  EXPECT_EQ(part<Marquee>(w, "RzMarqueeStatus1")->caption(), "second");
  EXPECT_EQ(t.interval(), 1);
  w->tim_listItems2Timer();
  EXPECT_EQ(t.interval(), 5000);
  EXPECT_EQ(part<Marquee>(w, "RzMarqueeStatus1")->caption(), "second");
  w->tim_listItems2Timer();  // five seconds after the second line
  EXPECT_FALSE(t.isActive());
  EXPECT_TRUE(part<Marquee>(w, "RzMarqueeStatus1")->scrolling());
  EXPECT_EQ(part<Marquee>(w, "RzMarqueeStatus1")->caption(), TitleBar::defaultCaption());
  // mid(4) skips the four lines logged at start.
  EXPECT_EQ(logLines().mid(4), (QStringList{"first", "second"}));
}

// A scroll step of the banner repaints the banner alone, on its own background colour: the
// bar and the window behind it are not painted twenty-five times a second.
TEST(BannerDrawing, AScrollStepRepaintsTheBannerAloneOnItsOwnBackground) {
  // The banner is a child of the bar, so a repaint that spread to the parent would show in the
  // bar's paint count.
  QWidget bar;
  bar.resize(500, 40);
  auto* banner = new Marquee(&bar);
  banner->setGeometry(10, 5, 400, 28);
  QPalette colours = banner->palette();
  colours.setColor(QPalette::Window, QColor(0x1d, 0x23, 0x2c));
  banner->setPalette(colours);
  banner->setCaption(QStringLiteral("ORVEX地面站"));
  banner->setScrolling(true);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  // Counts paint events per object; returning false lets each paint go on as usual.
  struct Paints : QObject {
    QMap<QObject*, int> count;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++count[o];
      return false;
    }
  } paints;
  // The filters are installed only after this wait, so the full first paint is not counted.
  QTest::qWait(100);  // the first showing is painted whole
  bar.installEventFilter(&paints);
  banner->installEventFilter(&paints);
  // Waits up to 3 s for five banner paints while the bar must get none.
  ASSERT_TRUE(QTest::qWaitFor([&] { return paints.count.value(banner) >= 5; }, 3000));
  EXPECT_EQ(paints.count.value(&bar), 0);
  const QImage picture = banner->grab().toImage();
  // The pixel at x 1, half-way down, must be the banner's own Window colour, so the banner fills
  // its own background.
  EXPECT_EQ(picture.pixelColor(1, picture.height() / 2), QColor(0x1d, 0x23, 0x2c));
}

// Closing writes MainSet.INI with CRLF line ends and sections in a fixed order. Baud index 2
// becomes rate 9600, 2.5 rounds to 2 and 3.5 to 4, and 8080.4 gives port 8080. Fields left alone
// keep their defaults (255, port 0), SESSION holds Record=1 and CapMB=2048, and the flight-control
// switch is not written.
TEST_F(MainWindowTest, ClosingWritesMainSetWithTheCurrentValues) {
  MainWindow* w = start();
  part<QComboBox>(w, "cbb_comname")->setEditText("COM3");
  part<QComboBox>(w, "cbb_baud")->setCurrentIndex(2);
  part<RadioGroup>(w, "rdg_linkmode")->setItemIndex(1);
  part<NumericEdit>(w, "nbe_tcp_ip_1")->setValue(2.5);  // halves go to the even neighbour
  part<NumericEdit>(w, "nbe_tcp_ip_2")->setValue(3.5);
  part<NumericEdit>(w, "nbe_tcp_port")->setValue(8080.4);
  part<NumericEdit>(w, "nbe_udp_ip_4")->setValue(10);
  part<OnOffSlider>(w, "sSlider_datasumcheck")->setOn(false);
  part<OnOffSlider>(w, "sSlider_mavlink")->setOn(true);
  part<OnOffSlider>(w, "sSlider_flycontrol")->setOn(true);  // not stored
  EXPECT_TRUE(w->close());
  QFile f(dataDir() + "MainSet.INI");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()),
            "[LINK]\r\nMode=1\r\n\r\n"
            "[COM_SET]\r\nCOM_Name=COM3\r\nCOM_Baud=2\r\nCOM_BaudRate=9600\r\nAutoReopen=1\r\n\r\n"
            "[TCP_SET]\r\nIP_1=2\r\nIP_2=4\r\nIP_3=255\r\nIP_4=255\r\nPort=8080\r\n\r\n"
            "[UDP_SET]\r\nIP_1=255\r\nIP_2=255\r\nIP_3=255\r\nIP_4=10\r\nPort=0\r\n\r\n"
            "[Data_Check]\r\nEnable=0\r\n\r\n"
            "[MAVLINK]\r\nEnable=1\r\n\r\n"
            "[SESSION]\r\nRecord=1\r\nCapMB=2048\r\n\r\n");
  // The next start reads them back; the flight-control switch starts off again.
  window.reset();
  // The first window is gone, so this start reads only what the file holds.
  MainWindow* again = start();
  EXPECT_EQ(part<QComboBox>(again, "cbb_comname")->currentText(), "COM3");
  EXPECT_EQ(part<QComboBox>(again, "cbb_baud")->currentText(), "9600");
  EXPECT_EQ(part<RadioGroup>(again, "rdg_linkmode")->itemIndex(), 1);
  EXPECT_EQ(part<NumericEdit>(again, "nbe_tcp_ip_2")->value(), 4);
  EXPECT_FALSE(part<OnOffSlider>(again, "sSlider_datasumcheck")->isOn());
  EXPECT_TRUE(part<OnOffSlider>(again, "sSlider_mavlink")->isOn());
  EXPECT_FALSE(part<OnOffSlider>(again, "sSlider_flycontrol")->isOn());
}

// Saving fails for three files. The folder is made read-only, and since that does not stop root, a
// directory also takes each file's ".tmp" path; the "Is a directory" reason in the question comes
// from those directories.
TEST_F(MainWindowTest, SettingsThatCannotBeWrittenAreNamedInTheLogAndKeepTheirOldFiles) {
  MainWindow* w = start();
  // A read-only data folder. Read-only modes stop no one running as root, so a folder also
  // stands where each file's temporary copy would be written.
  const QStringList files = {"MainSet.INI", "WAVESET.INI", "PIDNAME.INI"};
  QMap<QString, QByteArray> before;
  for (const QString& f : files) {
    QFile old(dataDir() + f);
    // "(none)" marks a file that did not exist, so an absent file must stay absent after the
    // failed save.
    before[f] = old.open(QIODevice::ReadOnly) ? old.readAll() : QByteArray("(none)");
    ASSERT_TRUE(QDir().mkpath(dataDir() + f + ".tmp"));
  }
  const QFileDevice::Permissions mode = QFile::permissions(dataDir());
  QFile::setPermissions(dataDir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  EXPECT_TRUE(w->close());  // closing goes on, once the user chose to
  // Permissions are put back right after closing, so the checks below can read the folder.
  QFile::setPermissions(dataDir(), mode);
  // One question before the window went, naming every file with the system's reason.
  ASSERT_EQ(questions.size(), 1);
  for (const QString& f : files)
    EXPECT_TRUE(questions[0].contains(dataDir() + f + QStringLiteral("：Is a directory")))
        << questions[0].toStdString();

  const QStringList log = logLines();
  for (const QString& f : files) {
    const QString said = QStringLiteral("设置文件%1保存失败：").arg(f);
    // Exactly one log line per file starts with its failure text and must carry a reason after it.
    EXPECT_EQ(1, std::count_if(log.begin(), log.end(),
                               [&](const QString& l) { return l.startsWith(said) && l != said; }))
        << f.toStdString() << "\n"
        << log.join('\n').toStdString();
    QFile now(dataDir() + f);
    // A failed save leaves each file's old contents or absence unchanged.
    EXPECT_EQ(before[f], now.open(QIODevice::ReadOnly) ? now.readAll() : QByteArray("(none)"))
        << f.toStdString();
  }
}

// A rate missing from the list is stored as index -1 with COM_BaudRate beside it. A listed rate
// keeps its index, and text that is no rate stores -1 with an empty rate, so the next start shows
// an empty box.
TEST_F(MainWindowTest, TypedBaudRateSurvivesARestart) {
  // What the user leaves in the baud box, what the file then holds, what the next start shows.
  struct {
    const char* typed;
    const char* baudIndex;
    const char* baudRate;
    const char* shown;
  } cases[] = {
      {"250000", "-1", "250000", "250000"},  // not in the list: index -1, the rate beside it
      {"2000000", "-1", "2000000", "2000000"},
      {"115200", "4", "115200", "115200"},  // in the list: the index as before
      {"fast", "-1", "", ""},               // no rate at all: nothing to bring back
  };
  for (const auto& c : cases) {
    MainWindow* w = start();
    part<QComboBox>(w, "cbb_baud")->setEditText(c.typed);
    ASSERT_TRUE(w->close());
    // "?" as the default tells a missing key apart from an empty value.
    orv::IniFile ini((dataDir() + "MainSet.INI").toStdString());
    EXPECT_EQ(ini.readString("COM_SET", "COM_Baud", "?"), c.baudIndex) << c.typed;
    EXPECT_EQ(ini.readString("COM_SET", "COM_BaudRate", "?"), c.baudRate) << c.typed;
    window.reset();
    EXPECT_EQ(part<QComboBox>(start(), "cbb_baud")->currentText(), c.shown) << c.typed;
    window.reset();
  }
}

// A valid index decides: index 2 shows 9600 even beside rate 250000. Only index -1 turns to the
// stored rate, and a negative or missing rate then leaves the box empty. Index 40 is out of range,
// so the box is empty and the rate is not used.
TEST_F(MainWindowTest, BaudIndexWinsOverTheStoredRate) {
  // Files of older versions have no rate; a valid index is used whatever the rate says.
  struct {
    const char* file;
    const char* shown;
  } cases[] = {
      {"[COM_SET]\r\nCOM_Baud=2\r\nCOM_BaudRate=250000\r\n", "9600"},
      {"[COM_SET]\r\nCOM_Baud=-1\r\n", ""},
      {"[COM_SET]\r\nCOM_Baud=-1\r\nCOM_BaudRate=-5\r\n", ""},
      {"[COM_SET]\r\nCOM_Baud=-1\r\nCOM_BaudRate=921600\r\n", "921600"},
      {"[COM_SET]\r\nCOM_Baud=40\r\nCOM_BaudRate=921600\r\n", ""},
  };
  for (const auto& c : cases) {
    // The folder is made first, since no window has created it yet when the file is written.
    QDir().mkpath(dataDir());
    QFile f(dataDir() + "MainSet.INI");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.file);
    f.close();
    EXPECT_EQ(part<QComboBox>(start(), "cbb_baud")->currentText(), c.shown) << c.file;
    window->link().ComPort1->close();
    window.reset();
  }
}

TEST_F(MainWindowTest, VoltageUsesTheUserDecimalSeparator) {
  const QLocale before;
  // Under a German default locale the voltage must use a comma; EXPECT does not return early, so
  // the old default is always restored.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  MainWindow* w = start();
  w->state().tele.PLANE_VOTAGE = 11.96f;
  w->tim_listItems1Timer();
  EXPECT_EQ(part<GlyphStatus>(w, "RzGlyphStatus_votage")->caption(), "12,0V");
  QLocale::setDefault(before);
}

TEST_F(MainWindowTest, StatusStepShowsTelemetry) {
  MainWindow* w = start();
  struct {
    float volts;
    const char* text;
  } cases[] = {{11.96f, "12.0V"}, {0.0f, "0.0V"}, {3.04f, "3.0V"}, {12.25f, "12.3V"}};
  for (auto c : cases) {
    w->state().tele.PLANE_VOTAGE = c.volts;
    w->tim_listItems1Timer();
    EXPECT_EQ(part<GlyphStatus>(w, "RzGlyphStatus_votage")->caption(), QString::fromLatin1(c.text));
  }
  // Armed state shows "解锁" with image index 5.
  w->state().tele.FLY_ARMED = true;
  w->tim_listItems1Timer();
  EXPECT_EQ(part<GlyphStatus>(w, "RzGlyphStatus_armed")->caption(), QStringLiteral("解锁"));
  EXPECT_EQ(part<GlyphStatus>(w, "RzGlyphStatus_armed")->imageIndex(), 5);
}

TEST_F(MainWindowTest, ProtocolSheetWithoutItsResourceSaysSoClearly) {
  MainWindow* w = start();
  // A resource that does not exist must give one message naming it, write no file and open
  // nothing.
  w->ExtractResAndRUN("EXCEL", "NOT_THERE", "x.xlsx", true, QString());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("NOT_THERE"));
  EXPECT_FALSE(QFile::exists(dataDir() + "x.xlsx"));
  EXPECT_TRUE(opened.isEmpty()) << opened.join('\n').toStdString();
}

}  // namespace

namespace {
// The user frees the disk and answers "retry": everything is saved, then the window closes.
TEST_F(MainWindowTest, ClosingRetriesTheSavesThatFailed) {
  // Directories at the ".tmp" paths make these saves fail.
  MainWindow* w = start();
  const QStringList files = {"MainSet.INI", "RX1SET.INI", "ControlSet.INI"};
  for (const QString& f : files) ASSERT_TRUE(QDir().mkpath(dataDir() + f + ".tmp"));
  QStringList asked;
  // Answer 0 is "重试". Before answering, the handler removes the directories that blocked the
  // saves, so the retry succeeds and the question comes only once.
  setQuestionHandler([&](const QString& text, const QStringList& answers, int) {
    asked << text;
    EXPECT_EQ(answers, QStringList({QStringLiteral("重试"), QStringLiteral("仍然关闭")}));
    for (const QString& f : files) QDir(dataDir() + f + ".tmp").removeRecursively();
    return 0;
  });
  EXPECT_TRUE(w->close());
  ASSERT_EQ(asked.size(), 1);
  for (const QString& f : files) {
    EXPECT_TRUE(asked[0].contains(f)) << f.toStdString();
    // After the retry each file exists in the data folder.
    EXPECT_TRUE(QFile::exists(dataDir() + f)) << f.toStdString();
  }
}
}  // namespace

namespace {
// A documents folder named in CJK characters (a Chinese user name): every page's settings are
// written there and read back, through one path convention.
TEST_F(MainWindowTest, ADataFolderNamedInCjkCharactersKeepsEveryPagesSettings) {
  // ORVGS_DOCUMENTS points start() at a documents folder named in CJK characters; the data folder
  // is its ORV_TC subfolder.
  const QString docs = m_docs.path() + QStringLiteral("/用户文档");
  ASSERT_TRUE(QDir().mkpath(docs));
  qputenv("ORVGS_DOCUMENTS", docs.toUtf8());
  MainWindow* w = start();
  part<QComboBox>(w, "cbb_comname")->setEditText("/dev/ttyUSB7");
  w->page<TerminalPage>()->setSlotText(2, QStringLiteral("你好 AA 55"));
  w->page<FcSettingsPage>()->edt[4]->setText(QStringLiteral("横滚角速度"));
  EXPECT_TRUE(w->close());
  window.reset();
  const QString data = docs + "/ORV_TC/";
  // Settings from the main window, the terminal page and the controller settings page each land in
  // their own file under the CJK path.
  for (const char* f : {"MainSet.INI", "RX1SET.INI", "PIDNAME.INI", "ControlSet.INI"})
    EXPECT_TRUE(QFile::exists(data + f)) << f;
  MainWindow* again = start();
  EXPECT_EQ(part<QComboBox>(again, "cbb_comname")->currentText(), "/dev/ttyUSB7");
  EXPECT_EQ(again->page<TerminalPage>()->slotText(2), QStringLiteral("你好 AA 55"));
  EXPECT_EQ(again->page<FcSettingsPage>()->edt[4]->text(), QStringLiteral("横滚角速度"));
  // No save question comes up, so every write under the CJK path succeeded.
  EXPECT_TRUE(questions.isEmpty());
}
}  // namespace

// A counter set every step is drawn at most once per interval, and its last value is drawn by
// the first step after the interval.
TEST(StatusLabelDrawing, ANewerTextWaitsForTheIntervalButIsNeverLeftUndrawn) {
  // text() gives the latest value at once, while QLabel::text() is what is drawn, at most once per
  // draw interval.
  StatusLabel label(QStringLiteral("RX:0"));
  label.setDrawInterval(200);
  label.show();
  // 250 ms is longer than the 200 ms interval, so the next change comes after a quiet spell and is
  // drawn at once.
  QTest::qWait(250);
  label.setText(QStringLiteral("RX:1"));
  EXPECT_EQ(label.QLabel::text(), "RX:1");  // the first change after a quiet spell at once
  label.setText(QStringLiteral("RX:2"));
  EXPECT_EQ(label.text(), "RX:2");          // what it holds, at once
  EXPECT_EQ(label.QLabel::text(), "RX:1");  // what it draws, later
  QTest::qWait(250);
  // Setting the held text again after the interval is what draws it, even though the value did not
  // change.
  label.setText(QStringLiteral("RX:2"));  // the same text again, as the next step gives it
  EXPECT_EQ(label.QLabel::text(), "RX:2");
}
