// The received-text view: layout that does not depend on how the text arrived, the bound on
// what it keeps, appends that leave the user's selection and scroll position alone, and the
// decoder that joins a character split between two appends.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <vector>

#include "AnsiCodec.h"
#include "AppendOnlyView.h"

namespace {

std::vector<qsizetype> lineStarts(AppendOnlyView& v) {
  std::vector<qsizetype> out;
  for (int k = 0; k < v.lineCount(); ++k) out.push_back(v.lineStart(k));
  return out;
}

class AppendOnlyViewTest : public ::testing::Test {
 protected:
  AppendOnlyViewTest() {
    view.resize(300, 200);
    view.show();
  }
  QString hexRun(int n, int from = 0) const {
    QString s;
    for (int i = 0; i < n; ++i)
      s += QString::number((from + i) % 256, 16).toUpper().rightJustified(2, '0');
    return s;
  }
  AppendOnlyView view;
};

TEST_F(AppendOnlyViewTest, PiecesLayOutLikeTheWholeText) {
  // Cut points that fall inside CR LF pairs, surrogate pairs and wrapped lines.
  const QString text = hexRun(100) + "\r" + "\n" + "ab\rcd\n\nef\r\r\n" +
                       QString::fromUtf8("😀中文😀") + hexRun(60) + "\t\x01\x7f" + "\r";
  AppendOnlyView whole;
  whole.resize(view.size());
  whole.show();
  whole.appendText(text);
  for (int step : {1, 2, 3, 7, 64}) {
    view.clear();
    for (qsizetype i = 0; i < text.size(); i += step) view.appendText(text.mid(i, step));
    EXPECT_EQ(view.text(), text);
    EXPECT_EQ(lineStarts(view), lineStarts(whole)) << "pieces of " << step;
  }
  const std::vector<qsizetype> starts = lineStarts(whole);
  EXPECT_GT(starts.size(), 9u);           // the long runs wrapped, every break ended a line
  EXPECT_EQ(starts.back(), text.size());  // a final CR leaves an empty last line
}

TEST_F(AppendOnlyViewTest, ResizingRewrapsAndKeepsTheText) {
  view.appendText(hexRun(2000));
  const int narrow = view.lineCount();
  view.resize(600, 200);
  QApplication::processEvents();
  EXPECT_LT(view.lineCount(), narrow);
  EXPECT_EQ(view.text(), hexRun(2000));
  EXPECT_TRUE(view.isAtBottom());
}

TEST_F(AppendOnlyViewTest, KeepsAtLeastTheMostRecentTextAndDropsWholeLinesFromTheTop) {
  view.setKeepChars(1000);
  QString all;
  for (int i = 0; i < 400; ++i) {
    const QString piece = hexRun(17, i) + (i % 9 == 0 ? "\r\n" : "");
    all += piece;
    view.appendText(piece);
    ASSERT_GE(view.length(), std::min<qsizetype>(all.size(), 1000));
    ASSERT_LE(view.length(), 1000 + 1000 / 8 + piece.size());
    ASSERT_EQ(view.droppedChars() + view.length(), all.size());
  }
  EXPECT_TRUE(all.endsWith(view.text()));
  EXPECT_GT(view.droppedChars(), 0);
  EXPECT_EQ(view.lineStart(0), 0);
  EXPECT_TRUE(view.isAtBottom());
}

// A stream without a single line break into a view that is not shown (its page is another tab,
// so nothing is wrapped yet): memory stays bounded all the same.
TEST(AppendOnlyViewHidden, AStreamWithoutLineBreaksIsTrimmedToo) {
  AppendOnlyView hidden;
  hidden.setKeepChars(1000);
  const QString piece = QString(997, QLatin1Char('A')) + QString::fromUtf8("😀");
  for (int i = 0; i < 200; ++i) {
    hidden.appendText(piece);
    ASSERT_LE(hidden.length(), 1000 + 1000 / 8 + piece.size()) << i;
  }
  EXPECT_EQ(hidden.droppedChars() + hidden.length(), 200 * piece.size());
  EXPECT_FALSE(hidden.text().front().isLowSurrogate());
  EXPECT_TRUE(hidden.text().endsWith(piece));
  EXPECT_EQ(hidden.lineStart(0), 0);
}

TEST_F(AppendOnlyViewTest, AppendsLeaveTheSelectionAndAScrolledUpViewAlone) {
  view.setKeepChars(3000);
  for (int i = 0; i < 30; ++i) view.appendText(hexRun(40, i) + "\r\n");  // 2460 characters
  ASSERT_TRUE(view.isAtBottom());
  QScrollBar* bar = view.verticalScrollBar();
  ASSERT_GT(bar->maximum(), 20);
  // The user scrolls up a little and drags a selection over the first line shown.
  const int top = bar->maximum() - 4;
  bar->setValue(top);
  const QString firstShown = view.text().mid(view.lineStart(top), 8);
  const QPoint from(6, 6), to(60, 6);
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
  QTest::mouseMove(view.viewport(), to);
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, to);
  ASSERT_TRUE(view.hasSelection());
  const QString selected = view.selectedText();
  EXPECT_TRUE(firstShown.startsWith(selected.left(8))) << selected.toStdString();

  view.appendText("TAIL");
  EXPECT_TRUE(view.text().endsWith("TAIL"));  // at the end, not where the user clicked
  EXPECT_EQ(view.selectedText(), selected);
  EXPECT_EQ(view.firstVisibleLine(), top);

  // Older text is dropped from the top: the same text stays at the top and selected.
  for (int i = 0; i < 5; ++i) view.appendText(hexRun(100, i) + "\r\n");
  ASSERT_GT(view.droppedChars(), 0);
  EXPECT_EQ(view.selectedText(), selected);
  EXPECT_LT(view.firstVisibleLine(), top);
  EXPECT_EQ(view.text().mid(view.lineStart(view.firstVisibleLine()), 8), firstShown);

  // Once the selected text itself is dropped, nothing is selected and the view shows the top.
  for (int i = 0; i < 40; ++i) view.appendText(hexRun(100, i) + "\r\n");
  EXPECT_FALSE(view.hasSelection());
  EXPECT_EQ(view.firstVisibleLine(), 0);
  EXPECT_FALSE(view.isAtBottom());
  view.scrollToBottom();
  view.appendText("MORE\r\n");
  EXPECT_TRUE(view.isAtBottom());  // at the end again: the view follows
}

TEST_F(AppendOnlyViewTest, CopiesAndSelectsAllFromTheKeyboard) {
  view.appendText("AAAA0102\r\nline two");
  QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(view.selectedText(), "AAAA0102\r\nline two");
  view.setSelection(4, 8);
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "0102");
}

TEST_F(AppendOnlyViewTest, AssistiveToolsReadTheTextAndTheSelection) {
  view.appendText("AAAA0102\r\nline two");
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&view);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::EditableText);
  EXPECT_TRUE(a->state().readOnly);
  EXPECT_TRUE(a->state().multiLine);
  QAccessibleTextInterface* t = a->textInterface();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->characterCount(), 18);
  EXPECT_EQ(t->text(0, 8), "AAAA0102");
  t->setSelection(0, 10, 14);
  EXPECT_EQ(view.selectedText(), "line");
  int start = -1, end = -1;
  t->selection(0, &start, &end);
  EXPECT_EQ(start, 10);
  EXPECT_EQ(end, 14);
  const QRect r = t->characterRect(10);  // first character of the second line
  ASSERT_FALSE(r.isEmpty());
  EXPECT_EQ(t->offsetAtPoint(r.center()), 10);
}

TEST_F(AppendOnlyViewTest, ACharacterSplitBetweenAppendsIsDecodedWhole) {
  const QString text = QString::fromUtf8("收到：中文😀 ok");
  const QByteArray bytes = orv::toAnsi(text);
  for (qsizetype cut = 1; cut < bytes.size(); ++cut) {
    view.clear();
    view.appendAnsi(bytes.left(cut));
    view.appendAnsi(bytes.mid(cut));
    EXPECT_EQ(view.text(), text) << "cut at " << cut;
  }
}

// Runs in a colour of their own keep it on exactly their characters while the top is trimmed
// (a run cut in half, a run dropped whole) and while the text wraps afresh at a new width.
TEST_F(AppendOnlyViewTest, ColouredRunsStayOnTheirCharactersThroughTrimmingAndRewrapping) {
  const QColor blue(0x1E, 0x5A, 0xD2), grey(0x80, 0x80, 0x80);
  view.setKeepChars(400);
  QString all;
  std::vector<QColor> colours;  // per character of `all`
  const auto add = [&](const QString& t, const QColor& c) {
    view.appendText(t, c);
    all += t;
    colours.insert(colours.end(), size_t(t.size()), c);
  };
  for (int i = 0; i < 30; ++i) {
    add(hexRun(7, i), QColor());
    add(hexRun(3, i), i % 3 == 0 ? grey : blue);
    add(i % 4 == 0 ? "\r\n" : "", QColor());
  }
  add(hexRun(5), blue);
  add(hexRun(5, 9), blue);  // one run with the one before it
  ASSERT_GT(view.droppedChars(), 0);
  ASSERT_EQ(view.droppedChars() + view.length(), all.size());
  const auto check = [&](const char* when) {
    for (qsizetype i = 0; i < view.length(); ++i) {
      const QColor want = colours[size_t(view.droppedChars() + i)];
      ASSERT_EQ(view.colourAt(i), want) << when << " at " << i;
    }
  };
  check("after trimming");
  EXPECT_LE(view.colouredRuns(), 30);  // runs that were dropped whole are gone
  view.resize(170, 200);
  QApplication::processEvents();
  check("after re-wrapping");
  view.clear();
  EXPECT_EQ(view.colouredRuns(), 0);
  view.appendText("AB");
  EXPECT_FALSE(view.colourAt(0).isValid());
}

// What the user sees: the coloured characters are drawn in their colour, the others not.
TEST_F(AppendOnlyViewTest, ColouredTextIsDrawnInItsColour) {
  const QColor blue(0x1E, 0x5A, 0xD2);
  view.appendText("0000");
  view.appendText("AAAF", blue);
  view.appendText("1111");
  QImage shot(view.viewport()->size(), QImage::Format_RGB32);
  view.viewport()->render(&shot);
  const QRect plain = view.characterRect(0).united(view.characterRect(3));
  const QRect tinted = view.characterRect(4).united(view.characterRect(7));
  const QRect after = view.characterRect(8).united(view.characterRect(11));
  const auto bluish = [&](const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (c.blue() > c.red() + 60 && c.blue() > 120) ++n;
      }
    return n;
  };
  EXPECT_GT(bluish(tinted), 5);
  EXPECT_EQ(bluish(plain), 0);
  EXPECT_EQ(bluish(after), 0);
}

TEST_F(AppendOnlyViewTest, AFollowingViewShowsWhatAWholeNewPictureShows) {
  // While the view follows new text it moves the rows it has drawn and draws only the changed
  // and new ones: what is on screen after many appends must be the picture of the text.
  QTest::qWaitForWindowExposed(&view);
  const QColor grey(0x80, 0x80, 0x80);
  for (int step = 0; step < 40; ++step) {
    view.appendText(QStringLiteral("\r\n[%1] ").arg(step), grey);
    view.appendText(hexRun(17 + 13 * (step % 5), step));  // some steps wrap, some do not
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(view.isAtBottom());
  QWidget* port = view.viewport();
  const QImage shown =
      port->screen()
          ->grabWindow(view.winId(), port->x(), port->y(), port->width(), port->height())
          .toImage()
          .convertToFormat(QImage::Format_RGB32);
  QImage whole(port->size(), QImage::Format_RGB32);
  port->render(&whole);
  ASSERT_EQ(shown.size(), whole.size());
  int differing = 0;
  for (int y = 0; y < whole.height(); ++y)
    for (int x = 0; x < whole.width(); ++x) differing += shown.pixel(x, y) != whole.pixel(x, y);
  EXPECT_EQ(0, differing);
}

}  // namespace

TEST(AppendOnlyViewRows, AreDrawnAsDrawTextDrawsTheirText) {
  // Rows of HEX digits and time stamps are drawn from cached glyphs; other rows are shaped as
  // text. Either way every row must look as QPainter::drawText draws it, in every font tried.
  const QString hex = [] {
    QString s;
    for (int i = 0; i < 900; ++i)
      s += QString::number((i * 37 + 11) & 255, 16).toUpper().rightJustified(2, '0');
    return s;
  }();
  const QString text =
      hex + QStringLiteral("\r\n[12:00:00.000] AA AF 01 5C\r\nfi ffl Wave 7.5\r\n");
  for (const QFont& font :
       {QFont(), QFont(QStringLiteral("Tahoma"), 10), QFont(QStringLiteral("Monospace"), 11),
        QFont(QStringLiteral("Serif"), 13)}) {
    AppendOnlyView view;
    view.setFont(font);
    view.resize(333, 420);
    view.show();
    view.appendText(text);
    view.scrollToOffset(0);
    QWidget* port = view.viewport();
    QImage drawn(port->size(), QImage::Format_RGB32);
    port->render(&drawn);

    QFont f = font;
    f.setKerning(false);
    const QFontMetricsF fm(f);
    const int lineHeight = std::max(1, int(std::ceil(fm.lineSpacing())));
    QImage expected(port->size(), QImage::Format_RGB32);
    expected.fill(view.palette().color(QPalette::Base));
    QPainter p(&expected);
    p.setFont(f);
    p.setPen(view.palette().color(QPalette::Text));
    for (int k = 0; k < view.lineCount() && 4 + k * lineHeight < port->height(); ++k) {
      QString row = view.text().mid(view.lineStart(k), view.lineStart(k + 1) - view.lineStart(k));
      while (row.endsWith('\n') || row.endsWith('\r')) row.chop(1);
      p.drawText(QPointF(4, 4 + k * lineHeight + std::ceil(fm.ascent())), row);
    }
    p.end();
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x)
        differing += drawn.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(0, differing) << font.family().toStdString();
  }
}

TEST_F(AppendOnlyViewTest, TheScrollBarOnScreenIsThePictureOfWhereTheViewIs) {
  // The bar is drawn again only when its picture changes: after appends that move its handle,
  // and after ones that leave it where it was, what is on screen must be its picture now.
  QTest::qWaitForWindowExposed(&view);
  QScrollBar* bar = view.verticalScrollBar();
  const auto shownMatchesPicture = [&] {
    QCoreApplication::processEvents();
    const QImage shown =
        bar->screen()
            ->grabWindow(view.winId(), bar->mapTo(&view, QPoint()).x(),
                         bar->mapTo(&view, QPoint()).y(), bar->width(), bar->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    QImage picture(bar->size(), QImage::Format_RGB32);
    bar->render(&picture);
    return shown == picture;
  };
  struct Case {
    const char* what;
    int appends;
    bool scrolledToTop;
  };
  for (const Case& c :
       {Case{"a few lines", 2, false}, Case{"many lines", 60, false},
        Case{"many more, followed", 400, false}, Case{"more while scrolled up", 100, true}}) {
    if (c.scrolledToTop) view.scrollToOffset(0);
    for (int i = 0; i < c.appends; ++i) {
      view.appendText(hexRun(40, i) + "\r\n");
      QCoreApplication::processEvents();
    }
    EXPECT_TRUE(shownMatchesPicture()) << c.what;
    EXPECT_EQ(view.isAtBottom(), !c.scrolledToTop) << c.what;
  }
}

TEST_F(AppendOnlyViewTest, HoldsLatinTextInOneByteACharacterAndWiderTextWhole) {
  const QString wide = QString::fromUtf8("中文😀");
  view.appendText(hexRun(500));
  EXPECT_EQ(view.heldBytes(), 1000);
  view.appendText(QString::fromLatin1("\xB0\xFF\r\n"));
  EXPECT_EQ(view.heldBytes(), 1004);
  view.appendText(wide);
  EXPECT_EQ(view.text(), hexRun(500) + QString::fromLatin1("\xB0\xFF\r\n") + wide);
  EXPECT_EQ(view.heldBytes(), 2 * view.length());
  EXPECT_EQ(view.textMid(1000, 4), QString::fromLatin1("\xB0\xFF\r\n"));
  view.clear();
  view.appendText(hexRun(3));
  EXPECT_EQ(view.heldBytes(), 6);
  EXPECT_EQ(view.textMid(4, 10), "02");
}
