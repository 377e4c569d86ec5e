// The serial link, the send primitives and the receive path over a real pseudo-terminal pair.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "Envelope.h"
#include "GlyphStatus.h"
#include "MainWindowFixture.h"
#include "OnOffSlider.h"
#include "Part.h"
#include "PortHolders.h"
#include "PtyPair.h"
#include "RadioGroup.h"
#include "StatusLabel.h"

namespace {

// Fixture for the serial tests. openOn and logCount use the MainWindowFixture's window, messages
// and log lines. bytes builds frames from int literals, so values above 0x7F need no cast at each
// call.
class SerialLink : public MainWindowFixture {
 protected:
  /// Starts the window and opens the link on the pty at the given rate.
  void openOn(PtyPair& pty, const QString& baud = "115200") {
    // Reuses a window the test has already started, so a test can set up the window first and open
    // the link afterwards. Otherwise it starts a new one.
    MainWindow* w = window ? window.get() : start();
    part<QComboBox>(w, "cbb_comname")->setEditText(pty.slavePath());
    part<QComboBox>(w, "cbb_baud")->setEditText(baud);
    QTest::mouseClick(part<QToolButton>(w, "btn_link"), Qt::LeftButton);
    // messages holds what the message handler was shown, so a failed open prints its reason in the
    // assertion output.
    ASSERT_TRUE(w->Link_OK()) << messages.join('\n').toStdString();
  }
  int logCount(const QString& line) const { return logLines().count(line); }
  // The char cast keeps only the low byte of each int. For example, 0xAA becomes the byte AA.
  static QByteArray bytes(std::initializer_list<int> b) {
    QByteArray out;
    for (int v : b) out.append(static_cast<char>(v));
    return out;
  }
  // The log line that SendHexText is expected to write exactly once when it sends on a closed
  // link.
  const QString kSendFailed = QStringLiteral("发送失败,请检查串口!!");
};

TEST_F(SerialLink, OpensAtAnyIntegerRateAndShowsTheLinkInTheStatusBar) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  // 250000 is not one of the usual rates; the test checks that the port took the rate as given.
  openOn(pty, "250000");
  MainWindow* w = window.get();
  EXPECT_EQ(w->link().ComPort1->baudRate(), 250000);
  EXPECT_EQ(part<QToolButton>(w, "btn_link")->text(), QStringLiteral("断开连接"));
  EXPECT_FALSE(part<QGroupBox>(w, "gpb_linkset")->isEnabled());
  // The link label joins port and rate with a carriage return. After closing, both are shown as
  // '#'.
  EXPECT_EQ(part<StatusLabel>(w, "RzLabel_linktype")->text(),
            "COM:" + pty.slavePath() + "\rBAUD:250000");
  QTest::mouseClick(part<QToolButton>(w, "btn_link"), Qt::LeftButton);
  EXPECT_FALSE(w->Link_OK());
  EXPECT_FALSE(w->link().ComPort1->isOpen());
  EXPECT_EQ(part<QToolButton>(w, "btn_link")->text(), QStringLiteral("打开连接"));
  EXPECT_TRUE(part<QGroupBox>(w, "gpb_linkset")->isEnabled());
  EXPECT_EQ(part<StatusLabel>(w, "RzLabel_linktype")->text(), "COM:#\rBAUD:#");
}

TEST_F(SerialLink, RefusesABaudTextThatIsNoInteger) {
  PtyPair pty;
  MainWindow* w = start();
  // messages is cleared each round, so exactly one refusal is counted per text. The empty text and
  // "115200.5" are refused just like a word.
  for (const char* text : {"fast", "", "115200.5"}) {
    messages.clear();
    part<QComboBox>(w, "cbb_comname")->setEditText(pty.slavePath());
    part<QComboBox>(w, "cbb_baud")->setEditText(text);
    QTest::mouseClick(part<QToolButton>(w, "btn_link"), Qt::LeftButton);
    EXPECT_FALSE(w->Link_OK()) << text;
    EXPECT_FALSE(w->link().ComPort1->isOpen()) << text;
    ASSERT_EQ(messages.size(), 1) << text;
    EXPECT_TRUE(messages[0].contains(QStringLiteral("波特率"))) << text;
  }
}

TEST_F(SerialLink, OpenFailureIsLoggedWithTheSystemReason) {
  MainWindow* w = start();
  part<QComboBox>(w, "cbb_comname")->setEditText("/dev/orvgs-no-such-port");
  QTest::mouseClick(part<QToolButton>(w, "btn_link"), Qt::LeftButton);
  EXPECT_FALSE(w->Link_OK());
  // The failure is read from the last log line, which the failed open must have added. A port that
  // does not exist gets no dialout hint.
  const QString line = logLines().last();
  EXPECT_TRUE(line.startsWith(QStringLiteral("串口打开失败...（/dev/orvgs-no-such-port：")))
      << line.toStdString();
  EXPECT_TRUE(line.contains(w->link().ComPort1->errorString())) << line.toStdString();
  EXPECT_FALSE(w->link().ComPort1->errorString().isEmpty());
  EXPECT_FALSE(line.contains("dialout")) << line.toStdString();
}

// Calls portOpenFailureLine directly, with no window. Which hint appears depends on both the error
// kind and whether the port can be opened.
TEST(PortOpenFailure, HintsMatchTheReason) {
  PtyPair pty;  // a device this process may open
  const QString dialout = QStringLiteral("dialout");
  const QString busy = QStringLiteral("其他程序");
  struct {
    QString port;
    QSerialPort::SerialPortError error;
    QString hint;  // empty: no hint at all
  } cases[] = {
      {"/dev/orvgs-no-such-port", QSerialPort::DeviceNotFoundError, {}},
      {"/dev/orvgs-no-such-port", QSerialPort::OpenError, {}},
#ifdef Q_OS_LINUX
      {"/dev/orvgs-no-such-port", QSerialPort::PermissionError, dialout},
      {"orvgs-no-such-port", QSerialPort::PermissionError, dialout},
      {pty.slavePath(), QSerialPort::PermissionError, busy},  // refused though accessible
#endif
  };
  // Each line starts with the port and the reason inside full-width brackets, carries only the
  // hint listed for its case, and stays on one line.
  for (const auto& c : cases) {
    const QString line = portOpenFailureLine(c.port, c.error, "Some reason");
    EXPECT_TRUE(line.startsWith(QStringLiteral("串口打开失败...（") + c.port + "：Some reason）"))
        << line.toStdString();
    EXPECT_EQ(line.contains(dialout), c.hint == dialout) << line.toStdString();
    EXPECT_EQ(line.contains(busy), c.hint == busy) << line.toStdString();
    EXPECT_FALSE(line.contains('\n'));
  }
}

#ifdef Q_OS_LINUX
// busyPortHint finds a holder through a process that has the device open, or through a lock file
// named LCK.. plus the device's file name in the given directories.
TEST(PortOpenFailure, NamesTheProgramThatHoldsThePort) {
  PtyPair pty;
  QTemporaryDir lockDir;
  const QString lockFile = lockDir.path() + "/LCK.." + QFileInfo(pty.slavePath()).fileName();
  auto writeLock = [&](qint64 pid) {
    QFile f(lockFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The pid is right-justified to ten columns and followed by a newline. For example, pid 4321
    // is written as six spaces then 4321.
    f.write(QByteArray::number(pid).rightJustified(10) + "\n");  // lockdev's padded form
  };
  // The pid of a process that has already ended makes a lock file stale.
  QProcess gone;  // a process that has ended: a lock it left names nobody
  gone.start("true");
  ASSERT_TRUE(gone.waitForFinished(5000));
  enum Holder { None, OpenDevice, LockFile, StaleLockFile };
  struct {
    const char* what;
    Holder holder;
  } cases[] = {
      {"nobody holds it", None},
      {"a program has it open", OpenDevice},
      {"a running program's lock file", LockFile},
      {"a stale lock file", StaleLockFile},
  };
  for (const auto& c : cases) {
    QFile::remove(lockFile);
    QProcess holder;  // "sleep" stands in for a terminal program
    // In the OpenDevice case the holder gets the pty as its standard input, so a running process
    // holds the device without any lock file.
    if (c.holder == OpenDevice) holder.setStandardInputFile(pty.slavePath());
    if (c.holder == OpenDevice || c.holder == LockFile) {
      holder.start("sleep", {"30"});
      ASSERT_TRUE(holder.waitForStarted(5000)) << c.what;
    }
    if (c.holder == LockFile) writeLock(holder.processId());
    if (c.holder == StaleLockFile) writeLock(gone.processId());
    // Only a live holder is named. For None and StaleLockFile, pid falls back to the ended
    // process, so the checks prove that neither its pid nor a kill command for it appears.
    const bool named = c.holder == OpenDevice || c.holder == LockFile;
    const QString hint = busyPortHint(pty.slavePath(), {lockDir.path()});
    const qint64 pid = named ? holder.processId() : gone.processId();
    EXPECT_EQ(hint.contains(QStringLiteral("sleep（PID %1）").arg(pid)), named)
        << c.what << ": " << hint.toStdString();
    EXPECT_EQ(hint.contains(QStringLiteral("kill %1").arg(pid)), named) << c.what;
    // The general busy phrase appears in every case, whether a holder is named or not.
    EXPECT_TRUE(hint.contains(QStringLiteral("其他程序"))) << c.what;
    EXPECT_FALSE(hint.contains('\n')) << c.what;
    // Each holder is killed before the next case, and the lock file is removed at the top of the
    // loop.
    holder.kill();
    holder.waitForFinished(5000);
  }
}
#endif

TEST_F(SerialLink, CountersGoPastTwoGibibytes) {
  PtyPair pty;
  openOn(pty);
  MainWindow* w = window.get();
  // start is 2^31 − 50 = 2147483598. 100 received bytes make 2147483698 and 200 sent bytes make
  // 2147483798, both past the 32-bit signed limit 2147483647.
  const int64_t start = (int64_t(1) << 31) - 50;  // a few bytes short of the 32-bit limit
  w->receive().RX_BYTES = start;
  w->link().TX_BYTES = start;
  ASSERT_TRUE(pty.write(QByteArray(100, 'x')));
  ASSERT_TRUE(LinkSend(QByteArray(200, 'y')));
  ASSERT_TRUE(waitUntil([&] { return w->receive().RX_BYTES == start + 100; }, 5000))
      << w->receive().RX_BYTES;
  // Waits until all 200 bytes have reached the far end before TX_BYTES is checked.
  EXPECT_EQ(pty.read(200, 5000).size(), 200);
  EXPECT_EQ(w->link().TX_BYTES.load(), start + 200);
  // Calling the timer slot directly refreshes the RX/TX label without waiting for the timer.
  w->tim_listItems1Timer();
  EXPECT_EQ(part<StatusLabel>(w, "RzLabel_rxtx")->text(), "RX:2147483698\rTX:2147483798");
}

TEST_F(SerialLink, SendsHexAndTextAndCountsTheBytes) {
  PtyPair pty;
  openOn(pty);
  MainWindow* w = window.get();
  const QByteArray text = "AA AF 01 01 01 5C";
  // Read as hex, the 17-character text becomes six bytes. Sent as text, it goes out unchanged as
  // 17 bytes. TX therefore reads 6, then 23, then 26 after "xyz".
  ASSERT_TRUE(SendHexText(text, true));
  EXPECT_EQ(pty.read(6, 2000), bytes({0xAA, 0xAF, 0x01, 0x01, 0x01, 0x5C}));
  EXPECT_EQ(w->link().TX_BYTES.load(), 6);
  ASSERT_TRUE(SendHexText(text, false));
  EXPECT_EQ(pty.read(17, 2000), text);
  EXPECT_EQ(w->link().TX_BYTES.load(), 23);
  EXPECT_TRUE(ComSend("xyz"));
  EXPECT_EQ(pty.read(3, 2000), QByteArray("xyz"));
  w->tim_listItems1Timer();
  EXPECT_EQ(part<StatusLabel>(w, "RzLabel_rxtx")->text(), "RX:0\rTX:26");
  // btn_clear zeroes both counters; the label shows this at the next refresh.
  QTest::mouseClick(part<QToolButton>(w, "btn_clear"), Qt::LeftButton);
  w->tim_listItems1Timer();
  EXPECT_EQ(part<StatusLabel>(w, "RzLabel_rxtx")->text(), "RX:0\rTX:0");
}

TEST_F(SerialLink, ClosedLinkFailsQuietlyExceptThroughSendHexText) {
  MainWindow* w = start();
  const int before = logLines().size();
  // LinkSend on a closed link returns false and logs nothing. Only SendHexText logs kSendFailed,
  // and only once.
  EXPECT_FALSE(LinkSend("abc"));
  EXPECT_EQ(logLines().size(), before);
  EXPECT_FALSE(SendHexText("AA", true));
  EXPECT_EQ(logCount(kSendFailed), 1);
  EXPECT_EQ(w->link().TX_BYTES.load(), 0);
}

TEST_F(SerialLink, BytesWaitingBeforeTheOpenAreDropped) {
  PtyPair pty;
  // holdSlave keeps the slave open so that the 11 stale bytes stay queued until the window opens
  // the port.
  pty.holdSlave();
  ASSERT_TRUE(pty.write("stale bytes"));
  openOn(pty);
  MainWindow* w = window.get();
  // A POWER frame is two header bytes, the id, length 4, four payload bytes and a sum: nine bytes
  // in all.
  const std::vector<uint8_t> power = orv::buildDownlink(0x05, {0x04, 0xB0, 0x00, 0x0C});
  ASSERT_TRUE(pty.write(QByteArray(reinterpret_cast<const char*>(power.data()), 9)));
  ASSERT_TRUE(waitUntil([&] { return w->receive().RX_BYTES >= 9; }));
  // The 100 ms wait gives any stale bytes time to arrive. RX_BYTES staying at 9 shows they were
  // dropped, and the absence of DATA_ERROR shows the frame was not joined to them.
  QTest::qWait(100);
  EXPECT_EQ(w->receive().RX_BYTES, 9);
  EXPECT_FALSE(w->receive().parser().DATA_ERROR);
}

TEST_F(SerialLink, TelemetryReachesTheStatusBar) {
  PtyPair pty;
  openOn(pty);
  MainWindow* w = window.get();
  // An 18-byte STATUS frame. Payload bytes 04 D2 hold roll 1234, which reads as 12.34. The last
  // byte is the sum of all bytes before it.
  const QByteArray status = bytes({0xAA, 0xAA, 0x01, 0x0D, 0x04, 0xD2, 0xFE, 0x0C, 0x46, 0x50, 0x05,
                                   0xDC, 0x00, 0x00, 0x30, 0x39, 0xA1, 0xC3});
  // Payload bytes 04 B0 are 1200, which reads as 12.0 V.
  const QByteArray power = bytes({0xAA, 0xAA, 0x05, 0x04, 0x04, 0xB0, 0x00, 0x0C, 0x1D});
  // The POWER frame is split across two reads: the rest goes out only once the pump has read
  // the first burst.
  ASSERT_TRUE(pty.write(status + power.left(4)));
  // 18 + 4 = 22 bytes. The roll is decoded at this point, while the POWER frame waits in the
  // parser for its last five bytes.
  ASSERT_TRUE(waitUntil([&] { return w->receive().RX_BYTES == 22; }, 10000))
      << w->receive().RX_BYTES;
  EXPECT_FLOAT_EQ(w->state().tele.ANGLE_X, 12.34f);
  ASSERT_TRUE(pty.write(power.mid(4)));
  // One pump step after the second part, one status step after that.
  ASSERT_TRUE(waitUntil(
      [&] { return part<GlyphStatus>(w, "RzGlyphStatus_votage")->caption() == "12.0V"; }, 2000));
  // 22 + 5 = 27; the frame split across reads is counted once.
  EXPECT_EQ(w->receive().RX_BYTES, 27);
  EXPECT_EQ(part<StatusLabel>(w, "RzLabel_rxtx")->text(), "RX:27\rTX:0");
  EXPECT_EQ(part<GlyphStatus>(w, "RzGlyphStatus_armed")->caption(), QStringLiteral("解锁"));
  EXPECT_EQ(part<GlyphStatus>(w, "RzGlyphStatus_dataerror")->imageIndex(), 7);
  EXPECT_FLOAT_EQ(w->state().tele.ANGLE_X, 12.34f);
}

// The INI file is written before openOn starts the window, so the window reads it at start and
// begins with the check off.
TEST_F(SerialLink, SumCheckSwitchReachesTheParser) {
  // Saved off: the parser takes a frame whose sum is wrong. Switched on: it refuses the next.
  ASSERT_TRUE(QDir().mkpath(dataDir()));
  {
    QFile f(dataDir() + "MainSet.INI");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Data_Check]\r\nEnable=0\r\n");
  }
  PtyPair pty;
  openOn(pty);
  MainWindow* w = window.get();
  ASSERT_FALSE(part<OnOffSlider>(w, "sSlider_datasumcheck")->isOn());
  const QByteArray volts12 = bytes({0xAA, 0xAA, 0x05, 0x04, 0x04, 0xB0, 0x00, 0x0C, 0x00});
  // 05 78 is 1400, which would read as 14.0 V if the frame were accepted.
  const QByteArray volts14 = bytes({0xAA, 0xAA, 0x05, 0x04, 0x05, 0x78, 0x00, 0x0C, 0x00});
  ASSERT_TRUE(pty.write(volts12));  // the right sum would be 0x1D
  ASSERT_TRUE(waitUntil([&] { return w->receive().RX_BYTES == 9; }, 10000));
  EXPECT_FLOAT_EQ(w->state().tele.PLANE_VOTAGE, 12.0f);
  EXPECT_FALSE(w->receive().parser().DATA_ERROR);

  QTest::mouseClick(part<OnOffSlider>(w, "sSlider_datasumcheck"), Qt::LeftButton);
  ASSERT_TRUE(part<OnOffSlider>(w, "sSlider_datasumcheck")->isOn());
  ASSERT_TRUE(pty.write(volts14));
  ASSERT_TRUE(waitUntil([&] { return w->receive().RX_BYTES == 18; }, 10000));
  // With the check on, volts14 is refused: the voltage stays at 12.0 and DATA_ERROR is set, while
  // RX_BYTES still counts all 18 bytes.
  EXPECT_FLOAT_EQ(w->state().tele.PLANE_VOTAGE, 12.0f);
  EXPECT_TRUE(w->receive().parser().DATA_ERROR);
}

TEST_F(SerialLink, PortAndBaudGivenAtStartOpenTheLink) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  // With a port and a rate given on the command line, the link opens during start, without a
  // click.
  MainWindow* w = start(StartOptions::fromArguments(
      {"orvgs", "-fast", "--port", pty.slavePath(), "--baud", "250000"}));
  ASSERT_TRUE(w->Link_OK()) << messages.join('\n').toStdString();
  EXPECT_TRUE(w->link().ComPort1->isOpen());
  EXPECT_EQ(w->link().ComPort1->baudRate(), 250000);
  EXPECT_EQ(part<QComboBox>(w, "cbb_comname")->currentText(), pty.slavePath());
  EXPECT_TRUE(LinkSend("up"));
  EXPECT_EQ(pty.read(2, 2000), QByteArray("up"));
}

TEST_F(SerialLink, LargeBurstsLoseNoFrame) {
  PtyPair pty;
  openOn(pty, "2000000");
  MainWindow* w = window.get();
  // 3000 POWER frames in one go: far more than the reassembly buffer holds at once.
  QByteArray burst;
  for (int i = 0; i < 3000; ++i) {
    // The voltages run from 1000 to 3999, so the last frame reads 39.99 V. A lost or wrongly
    // joined frame near the end would leave a different value or set DATA_ERROR.
    const uint16_t volts = static_cast<uint16_t>(1000 + i);
    const std::vector<uint8_t> f =
        orv::buildDownlink(0x05, {uint8_t(volts >> 8), uint8_t(volts & 0xFF), 0, 0});
    burst.append(reinterpret_cast<const char*>(f.data()), qsizetype(f.size()));
  }
  ASSERT_TRUE(pty.write(burst));
  ASSERT_TRUE(waitUntil([&] { return w->receive().RX_BYTES == burst.size(); }, 5000))
      << w->receive().RX_BYTES;
  EXPECT_FLOAT_EQ(w->state().tele.PLANE_VOTAGE, 39.99f);
  EXPECT_FALSE(w->receive().parser().DATA_ERROR);
}

TEST_F(SerialLink, NothingIsReadWhileTcpIsSelected) {
  PtyPair pty;
  openOn(pty);
  MainWindow* w = window.get();
  // Switches the link mode to its second entry while the serial port stays open.
  part<RadioGroup>(w, "rdg_linkmode")->setItemIndex(1);
  ASSERT_TRUE(pty.write(bytes({0xAA, 0xAA, 0x05, 0x04, 0x04, 0xB0, 0x00, 0x0C, 0x1D})));
  // The bytes have reached the port and its pump step has run: it read nothing.
  QSerialPort* port = w->link().ComPort1;
  ASSERT_TRUE(waitUntil([&] { return port->bytesAvailable() == 9; }, 10000));
  // Once the 9 bytes sit in the port's buffer and tim_listItem0 has stopped, RX_BYTES at 0 and 9
  // bytes still available show that nothing was taken from the port.
  ASSERT_TRUE(waitUntil([&] { return !part<QTimer>(w, "tim_listItem0")->isActive(); }, 10000));
  EXPECT_EQ(w->receive().RX_BYTES, 0);
  EXPECT_EQ(port->bytesAvailable(), 9);
}

}  // namespace
