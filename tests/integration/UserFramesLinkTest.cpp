// User frames, frame view texts and spreadsheet rows through the real receive path: bytes on a
// pseudo-terminal, the port, the pump, the parser and the main window's hooks to the pages.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <vector>

#include "CsvRecordingPage.h"
#include "DataWavePage.h"
#include "Envelope.h"
#include "MainWindowFixture.h"
#include "OnOffSlider.h"
#include "Part.h"
#include "PtyPair.h"
#include "RadioGroup.h"
#include "SimProcess.h"
#include "TabRows.h"
#include "UserFramesPage.h"
#include "WaveChart.h"
#include "XYWavePage.h"

namespace {

// Copies the vector's bytes into a QByteArray, so frames can be written as lists of byte values.
QByteArray bytes(const std::vector<uint8_t>& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}
// The worked example frame; the checks below expect its three fields as 18, -2 and 1.5 in the
// spreadsheet rows.
const QByteArray kExample =
    bytes({0xAA, 0xAA, 0xF1, 0x07, 0x12, 0xFF, 0xFE, 0x3F, 0xC0, 0x00, 0x00, 0x5A});
/// The worked example with other values: 0x20, 300, -0.5.
QByteArray example2() {
  // Goes through orv::buildDownlink rather than a literal, so the tail byte comes from that
  // builder; the views below expect it to show as 58.
  return bytes(orv::buildDownlink(0xF1, {0x20, 0x01, 0x2C, 0xBF, 0x00, 0x00, 0x00}));
}

// Takes its own copy and drops every CR and LF, so checks compare only the texts and their order,
// not where the view breaks lines.
QString flat(QString text) { return text.remove('\r').remove('\n'); }

class UserFramesLink : public MainWindowFixture {
 protected:
  // The window goes down before the simulator stops, so the port is closed before its peer
  // disappears.
  void TearDown() override {
    MainWindowFixture::TearDown();
    sim.stop();
  }
  void openOn(const QString& device) {
    MainWindow* w = start();
    part<QComboBox>(w, "cbb_comname")->setEditText(device);
    part<QComboBox>(w, "cbb_baud")->setEditText("115200");
    QTest::mouseClick(part<QToolButton>(w, "btn_link"), Qt::LeftButton);
    ASSERT_TRUE(w->Link_OK()) << messages.join('\n').toStdString();
  }
  UserFramesPage* rx2() const { return window->page<UserFramesPage>(); }
  // Blocks until tmr_save is inactive, for at most 10 s; each configuration change is settled
  // before the next, so one pending save is not overlaid by the following change.
  void settle() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rx2()->tmr_save->isActive(); }, 10000));
  }
  /// Frame 1: Uint8, Int16, Float; data slots 1 … 3 on its fields (the worked example).
  void configureExample() {
    UserFramesPage* p = rx2();
    p->ckb_framenable->setChecked(true);
    p->cbb_frame_datatype[0]->setCurrentText("Uint8");
    p->cbb_frame_datatype[2]->setCurrentText("Float");
    QTest::mouseClick(p->btn_set_save, Qt::LeftButton);
    settle();
    // Only tabs 1 and 2 are set here, each to the address button of the same index; tab 0 keeps
    // its state after btn_set_save.
    for (int s = 1; s < 3; ++s) {
      p->TabControl_datanum->setCurrentIndex(s);
      settle();
      p->rdg_data_addr->button(s)->click();
      settle();
    }
  }
  SimProcess sim;
};

TEST_F(UserFramesLink, BytesOnTheLineReachTheViewsTheValuesTheWavesAndTheSpreadsheet) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  openOn(pty.slavePath());
  MainWindow* w = window.get();
  configureExample();
  UserFramesPage* p = rx2();
  // Both sliders are switched on; the view check below relies on the -*- and -S- markers they add
  // between shown bytes.
  QTest::mouseClick(p->sSlider_errcodeshow, Qt::LeftButton);
  QTest::mouseClick(p->sSlider_funframeshow, Qt::LeftButton);
  // Data view on slot 3; user waves on the waveform page.
  p->TabControl_datanum->setCurrentIndex(2);
  settle();
  DataWavePage* wave = w->page<DataWavePage>();
  QTest::mouseClick(wave->btn_wave_type, Qt::LeftButton);
  ASSERT_TRUE(wave->waveFeed().Wave_Show_Userwave);
  // Recording on "User_Data1": rows hold the new first value and the previous frame's others.
  QTemporaryDir dir;
  CsvRecordingPage* csv = w->page<CsvRecordingPage>();
  csv->edt_saveaddr->setText(dir.path() + "/user.csv");
  for (int c = 0; c < 3; ++c) csv->sCheckBox[c]->setChecked(true);
  csv->cbb_writeevt->setCurrentText("User_Data1");
  QTest::mouseClick(csv->btn_begin, Qt::LeftButton);
  ASSERT_TRUE(csv->recording());

  // A well-built frame whose last byte is then raised by one, so its check no longer matches.
  QByteArray badSum = bytes(orv::buildDownlink(0x05, {0, 1, 0, 2}));
  badSum[badSum.size() - 1] = char(badSum.back() + 1);
  // Stray bytes 11 22 come first, so the view must show them singly before the first frame.
  ASSERT_TRUE(pty.write(QByteArray("\x11\x22", 2) + kExample +
                        bytes({0xAA, 0xAA, 0x01, 0x02, 0x00, 0x64, 0xBB})));
  // Three bytes, a 60 ms pause, then the rest: the pause lets the pump read the first part alone,
  // so the parser has to carry a frame across reads.
  ASSERT_TRUE(pty.write(badSum.left(3)));  // a frame split across reads
  QTest::qWait(60);
  ASSERT_TRUE(
      pty.write(badSum.mid(3) + bytes(orv::buildDownlink(0x00, {1})) + example2() + example2()));

  // Waits for both copies of example2, the last frames written, so every earlier byte has already
  // passed through the views.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return flat(p->edt_rx2->toPlainText()).count(QStringLiteral("BF000000 58")) == 2; },
      10000))
      << p->edt_rx2->toPlainText().toStdString();
  // Line breaks are the view's business; the texts and their order are checked here.
  const QString view = flat(p->edt_rx2->toPlainText());
  EXPECT_TRUE(
      view.startsWith("11-*-22-*-AAAAF107 12 FFFE 3FC00000 5AAAAA0102 0064BBAA-S-AA-*-05-*-"))
      << view.toStdString();
  EXPECT_TRUE(view.endsWith("AAAAF107 20 012C BF000000 58AAAAF107 20 012C BF000000 58"))
      << view.toStdString();
  EXPECT_EQ(flat(p->edt_datashow->toPlainText()), "1.5-0.5-0.5");
  const orv::Telemetry& t = w->state().tele;
  EXPECT_EQ(t.USER_DATA[0], 32);
  EXPECT_EQ(t.USER_DATA[1], 300);
  EXPECT_EQ(t.USER_DATA[2], -0.5f);
  // Three user frames, one point each on curves 1 … 3, the first at x = 0.
  EXPECT_EQ(wave->waveFeed().WAVE_XCNT, 3);
  const orv::SampleStore& store = wave->chart1->store();
  for (int c = 0; c < 3; ++c) EXPECT_EQ(store.size(c), 3u) << c;
  EXPECT_EQ(store.x(1, 0), 0.0);
  // Curve 1 is the second field: -2 from the worked example, then 300 from example2.
  EXPECT_EQ(store.y(1, 0), -2.0f);
  EXPECT_EQ(store.y(1, 1), 300.0f);
  EXPECT_EQ(store.x(1, 2), 2.0);
  // The two-dimensional page reads the same values.
  double v = 0;
  // valueOf looks the value up by name in the same telemetry record, so it matches USER_DATA[1].
  ASSERT_TRUE(XYWavePage::valueOf("User_Data2", t, &v));
  EXPECT_EQ(v, 300);

  // A second click on btn_begin stops the recording, which lets the file be read in full.
  QTest::mouseClick(csv->btn_begin, Qt::LeftButton);
  QFile f(dir.path() + "/user.csv");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = f.readAll().split('\n');
  // Eight pieces after splitting on LF: two lines before the header, the header, three rows and
  // two trailing pieces from the ending blank line.
  ASSERT_EQ(lines.size(), 8);
  EXPECT_EQ(lines[2], "USER_DATA1,USER_DATA2,USER_DATA3,\r");
  // A row triggered by the first value holds the whole frame it came in, never half of the
  // previous one.
  EXPECT_EQ(lines[3], "18,-2,1.5,\r");
  EXPECT_EQ(lines[4], "32,300,-0.5,\r");
  EXPECT_EQ(lines[5], "32,300,-0.5,\r");
}

// With the trigger on the third field, a row must still carry that frame's first two fields, not
// the previous frame's.
TEST_F(UserFramesLink, RowsAtTheThirdValueHoldTheWholeFrame) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  openOn(pty.slavePath());
  configureExample();
  QTemporaryDir dir;
  CsvRecordingPage* csv = window->page<CsvRecordingPage>();
  csv->edt_saveaddr->setText(dir.path() + "/third.csv");
  for (int c = 0; c < 3; ++c) csv->sCheckBox[c]->setChecked(true);
  csv->cbb_writeevt->setCurrentText("User_Data3");
  QTest::mouseClick(csv->btn_begin, Qt::LeftButton);
  ASSERT_TRUE(pty.write(kExample + example2()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->state().tele.USER_DATA[2] == -0.5f; }, 10000));
  QTest::mouseClick(csv->btn_begin, Qt::LeftButton);
  QFile f(dir.path() + "/third.csv");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = f.readAll().split('\n');
  // Two frames give two rows; the other five pieces are the same header and trailer pieces as in
  // the eight-piece file above.
  ASSERT_EQ(lines.size(), 7);
  EXPECT_EQ(lines[3], "18,-2,1.5,\r");
  EXPECT_EQ(lines[4], "32,300,-0.5,\r");
}

TEST_F(UserFramesLink, StatusFramesFromTheSimulatorTakeRowsOnAnAngleTrigger) {
  ASSERT_TRUE(sim.start({"--rate-scale", "1"})) << sim.stderrText().toStdString();
  openOn(sim.device());
  QTemporaryDir dir;
  CsvRecordingPage* csv = window->page<CsvRecordingPage>();
  csv->edt_saveaddr->setText(dir.path() + "/angles.csv");
  // Only column 30 is ticked; the header check expects it to be Angle_PIT.
  csv->sCheckBox[30]->setChecked(true);
  csv->cbb_writeevt->setCurrentText("Angle-PIT");
  int rows = 0;
  // rowTaken's first argument is kept as the running row count, so the file can be compared with
  // what the page reported.
  QObject::connect(csv, &CsvRecordingPage::rowTaken, [&](qint64 n, qint64) { rows = int(n); });
  QTest::mouseClick(csv->btn_begin, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return rows >= 5; }, 15000));
  QTest::mouseClick(csv->btn_begin, Qt::LeftButton);
  QFile f(dir.path() + "/angles.csv");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = f.readAll().split('\n');
  EXPECT_EQ(lines[2], "Angle_PIT,\r");
  EXPECT_GE(lines.size() - 5, 5);
  // Five pieces are not rows, as in the user-frame files, so the rest must equal the reported
  // count.
  EXPECT_EQ(lines.size() - 5, rows);
}

TEST_F(UserFramesLink, ClosingTheProgramFinishesTheRecording) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  openOn(pty.slavePath());
  configureExample();
  QTemporaryDir dir;
  CsvRecordingPage* csv = window->page<CsvRecordingPage>();
  csv->edt_saveaddr->setText(dir.path() + "/closed.csv");
  csv->sCheckBox[1]->setChecked(true);
  csv->cbb_writeevt->setCurrentText("User_Data2");
  QTest::mouseClick(csv->btn_begin, Qt::LeftButton);
  ASSERT_TRUE(pty.write(kExample));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->state().tele.USER_DATA[1] == -2; }, 10000));
  // Closing alone, with no second btn_begin click, must clear CSV_WRITE_ENABLE and leave the file
  // ending in its header, its one row and a blank line.
  window->close();
  EXPECT_FALSE(window->state().CSV_WRITE_ENABLE);
  QFile f(dir.path() + "/closed.csv");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().endsWith("\r\nUSER_DATA2,\r\n-2,\r\n\r\n"));
}

TEST_F(UserFramesLink, HelpButtonWritesThePictureAndOpensIt) {
  start();
  QTest::mouseClick(rx2()->btn_rx2_help, Qt::LeftButton);
  const QString file = dataDir() + "HELP_GJSM.png";
  // opened collects the open requests the fixture captures; exactly one is expected, holding the
  // written file followed by a bar.
  ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() == 1; }, 10000))
      << messages.join('\n').toStdString();
  EXPECT_EQ(opened[0], file + "|");
  const QImage picture(file);
  EXPECT_EQ(picture.size(), QSize(671, 895));
}

}  // namespace
