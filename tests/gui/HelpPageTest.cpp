// The help page's text and the protocol workbook that "通信协议" writes and opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTranslator>
#include <QXmlStreamReader>

#include "FakeHost.h"
#include "HelpPage.h"
#include "MainWindowFixture.h"
#include "OrvVersion.h"
#include "Part.h"
#include "QtTranslations.h"

namespace {

// Each heading is looked up from just past the previous one. A heading that is missing or out of
// order gives an index that is not greater, and the check fails.
TEST(HelpPageText, SectionsInOrderAndTheExampleCodeVerbatim) {
  FakeHost host;
  HelpPage page(host);
  EXPECT_EQ(page.objectName(), "Form_help");
  ASSERT_NE(page.redt_help, nullptr);
  EXPECT_TRUE(page.redt_help->isReadOnly());
  EXPECT_EQ(page.redt_help->lineWrapMode(), QTextEdit::WidgetWidth);
  const QString text = page.redt_help->toPlainText();
  const QStringList headings = {QStringLiteral("■◆欢迎使用ORVEX地面站◆■"),
                                QStringLiteral("■地面站特点介绍"),
                                QStringLiteral("■地面站功能介绍"), QStringLiteral("FAQ："),
                                QStringLiteral("■■■■■■示例代码■■■■■■")};
  // Starting at −1 makes the first search start at position 0.
  qsizetype at = -1;
  for (const QString& h : headings) {
    const qsizetype next = text.indexOf(h, at + 1);
    EXPECT_GT(next, at) << h.toStdString();
    at = next;
  }
  EXPECT_TRUE(text.startsWith(headings[0]));
  // The version comes from ORVGS_VERSION at compile time and must stand on a line of its own.
  EXPECT_TRUE(text.contains(QStringLiteral("\n版本：" ORVGS_VERSION "\n")));
  // Four features, points starting with "◤" in the features and functions sections.
  const QString features =
      text.mid(text.indexOf(headings[1]), text.indexOf(headings[2]) - text.indexOf(headings[1]));
  // The slice runs from the features heading up to the functions heading and must hold exactly
  // four "◤" marks.
  EXPECT_EQ(features.count(QStringLiteral("◤")), 4);
  // Eleven numbered functions, the seventh the map page; nothing lost to a code page.
  const QString functions =
      text.mid(text.indexOf(headings[2]), text.indexOf(headings[3]) - text.indexOf(headings[2]));
  // Each number from 1 to 11 must begin a line followed by "、◤", and no line may begin with a
  // twelfth.
  for (int n = 1; n <= 11; ++n)
    EXPECT_TRUE(functions.contains(QStringLiteral("\n%1、◤").arg(n))) << n;
  EXPECT_FALSE(functions.contains(QStringLiteral("\n12、")));
  EXPECT_TRUE(functions.contains(QStringLiteral("\n7、◤地面站地图：")));
  EXPECT_FALSE(text.contains(QChar(0xFFFD)));
  EXPECT_FALSE(text.contains(QStringLiteral("??")));
  // The example code shown is the file the build compiles and tests.
  QFile code(QStringLiteral(ORV_SOURCE_DIR "/resources/text/help_example.c"));
  ASSERT_TRUE(code.open(QIODevice::ReadOnly));
  const QString source = QString::fromUtf8(code.readAll());
  // The help text must end with the example source, trimmed, with or without a final newline.
  EXPECT_TRUE(text.endsWith(source.trimmed() + "\n") || text.endsWith(source.trimmed()));
  for (const char* fn : {"Send_Status", "Send_Senser", "Send_RCData", "Send_MotoPWM", "Send_PID",
                         "Send_Check", "Data_Receive_Anl"})
    EXPECT_TRUE(text.contains(QLatin1String(fn))) << fn;
}

/// Cells of one worksheet of an .xlsx file, by reference ("A4" → text).
QMap<QString, QString> readSheet(const QString& xlsx, int sheet) {
  // Runs unzip -p to print one member of the archive on standard output, waiting up to 10 s.
  auto unzip = [&](const QString& member) {
    QProcess p;
    p.start("unzip", {"-p", xlsx, member});
    p.waitForFinished(10000);
    return p.readAllStandardOutput();
  };
  // Each <si> entry joins all of its <t> runs into one string, and its place in the list is the
  // index that cells of type "s" hold.
  QStringList shared;
  QXmlStreamReader ss(unzip("xl/sharedStrings.xml"));
  QString current;
  bool inSi = false;
  while (!ss.atEnd()) {
    ss.readNext();
    if (ss.isStartElement() && ss.name() == QLatin1String("si")) {
      inSi = true;
      current.clear();
    } else if (ss.isStartElement() && ss.name() == QLatin1String("t") && inSi) {
      current += ss.readElementText();
    } else if (ss.isEndElement() && ss.name() == QLatin1String("si")) {
      shared << current;
      inSi = false;
    }
  }
  QMap<QString, QString> cells;
  QXmlStreamReader ws(unzip(QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet)));
  QString ref, type;
  while (!ws.atEnd()) {
    ws.readNext();
    // Each <c> sets the reference and type used by the <v> that follows. Cells without a <v> are
    // never stored, so looking them up gives an empty string.
    if (ws.isStartElement() && ws.name() == QLatin1String("c")) {
      ref = ws.attributes().value("r").toString();
      type = ws.attributes().value("t").toString();
    } else if (ws.isStartElement() && ws.name() == QLatin1String("v")) {
      const QString v = ws.readElementText();
      // An index outside the shared list gives an empty string.
      cells[ref] = type == QLatin1String("s") ? shared.value(v.toInt()) : v;
    }
  }
  return cells;
}

using ProtocolSheet = MainWindowFixture;

// Pressing btn1 writes ORV_XIEYI.xlsx into the data directory with no message and asks the host to
// open it. The single recorded open is the path followed by "|".
TEST_F(ProtocolSheet, ButtonWritesTheWorkbookAndOpensItEachTime) {
  MainWindow* w = start();
  const QString file = dataDir() + "ORV_XIEYI.xlsx";
  QTest::mouseClick(part<QToolButton>(w, "btn1"), Qt::LeftButton);
  ASSERT_TRUE(QFile::exists(file));
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
  QElapsedTimer t;
  t.start();
  while (opened.isEmpty() && t.elapsed() < 5000) QTest::qWait(20);
  EXPECT_EQ(opened, QStringList{file + "|"});

  // A second press writes it again over whatever is there and opens it again.
  {
    // Overwriting the file with other bytes makes sure the second press really replaces it: the
    // result must equal the embedded resource byte for byte.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("changed");
  }
  QTest::mouseClick(part<QToolButton>(w, "btn1"), Qt::LeftButton);
  QFile embedded(":/embedded/EXCEL/ORV_XIEYI");
  ASSERT_TRUE(embedded.open(QIODevice::ReadOnly));
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), embedded.readAll());
  while (opened.size() < 2 && t.elapsed() < 10000) QTest::qWait(20);
  EXPECT_EQ(opened.size(), 2);

  // Sheet 1: the title, the two tables side by side, rows from the program's frame tables.
  const QMap<QString, QString> s1 = readSheet(file, 1);
  const struct {
    const char* ref;
    const char* text;
  } cells1[] = {
      {"A1", "版本：V4.0"},
      {"A2", "飞控->上位机"},
      {"I2", "上位机->飞控"},
      {"A3", "帧"},
      {"B3", "帧头"},
      {"C3", "功能字"},
      {"D3", "长度"},
      {"E3", "数据"},
      {"F3", "校验"},
      {"G3", "备注"},
      {"O3", "返回确认"},
      {"A4", "STATUS"},
      {"B4", "AAAA"},
      {"C4", "01"},
      {"D4", "13"},
      {"A7", "GPSDATA"},
      {"D7", "22"},
      {"A19", "PID1"},
      {"D19", "18"},
      {"I4", "CONMAND"},
      {"J4", "AAAF"},
      {"K4", "01"},
      {"L4", "1"},
      {"O4", "NO"},
      {"I6", "RCDATA"},
      {"L6", "20"},
      {"I19", "PID1"},
      {"L19", "18"},
      {"O19", "YES"},
      {"I24", "PID6"},
      {"O24", "YES"},
      {"K35", "20"},
      {"C31", "1C"},
      {"A32", "REPLY"},
      {"C32", "F0"},
  };
  for (const auto& c : cells1) EXPECT_EQ(s1.value(c.ref), QString::fromUtf8(c.text)) << c.ref;
  // According to its message, this row would hold function 0x07, and the cell must be empty.
  EXPECT_TRUE(s1.value("A10").isEmpty()) << "0x07 is not used";

  // Sheet 2: waypoint and position fields, the flight modes with their codes.
  const QMap<QString, QString> s2 = readSheet(file, 2);
  const QStringList texts = s2.values();
  for (const char* t : {"航点信息", "当前位置信息", "飞行模式", "纬度", "int32"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
  // Each column-A text is paired with the column-B cell in the same row, so A5 goes with B5. An
  // empty B cell gives "", which is expected for one mode and differs from the "missing" default
  // used for a mode that is absent.
  QMap<QString, QString> modes;
  for (auto it = s2.begin(); it != s2.end(); ++it) {
    if (!it.key().startsWith('A')) continue;
    const QString codeRef = "B" + it.key().mid(1);
    modes[it.value()] = s2.value(codeRef);
  }
  const QMap<QString, QString> expected = {{"无", "00"},   {"姿态", "01"}, {"定高", "02"},
                                           {"定点", "03"}, {"航线", ""},   {"降落", "20"},
                                           {"返航", "21"}};
  for (auto it = expected.begin(); it != expected.end(); ++it)
    EXPECT_EQ(modes.value(it.key(), "missing"), it.value()) << it.key().toStdString();
}

}  // namespace

namespace {
// Qt's own buttons and dialogs speak the user's language where the system has Qt's
// translations (Debian: qt6-translations-l10n).
TEST(QtTranslations, StandardButtonsInChinese) {
  // A null result means the translations are not installed, so the test skips.
  QTranslator* qt = installQtTranslations(QLocale(QLocale::Chinese, QLocale::China));
  if (!qt) GTEST_SKIP() << "Qt's translations are not installed";
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
  // The translator is removed and deleted so that later tests in the same process see untranslated
  // strings.
  QCoreApplication::removeTranslator(qt);
  delete qt;
}
}  // namespace
