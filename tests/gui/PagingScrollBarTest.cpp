// The chart pages' scroll bar repaints when, and only when, its picture changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <iterator>

#include "PagingScrollBar.h"

namespace {

QImage picture(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST(PagingScrollBar, FollowingTheEndRepaintsOnlyWhenTheSliderMoves) {
  struct Case {
    int maximum, step;
  };
  // A long range keeps the slider at its smallest length at the end of the groove; a short
  // one grows or shortens it with every step.
  const Case cases[] = {{100000, 7}, {20000, 1}, {3000, 150}, {3, 1}, {10, 5}, {0, 2}};
  int repaints = 0;
  for (const Case& c : cases) {
    PagingScrollBar bar(Qt::Horizontal);
    bar.resize(400, 20);
    bar.setPageStep(1);
    bar.setMaximumAndValue(c.maximum);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QApplication::processEvents();
    const QImage before = picture(bar);
    const quint64 paints = bar.paints();

    bar.setMaximumAndValue(c.maximum + c.step);
    QApplication::processEvents();
    const bool repainted = bar.paints() > paints;
    ASSERT_EQ(c.maximum + c.step, bar.value());
    EXPECT_EQ(before != picture(bar), repainted) << c.maximum << " + " << c.step;
    repaints += repainted;
  }
  EXPECT_GT(repaints, 0);
  EXPECT_LT(repaints, int(std::size(cases)));
}

TEST(PagingScrollBar, MovingAwayFromTheEndRepaints) {
  PagingScrollBar bar(Qt::Horizontal);
  bar.resize(400, 20);
  bar.setPageStep(1);
  bar.setMaximumAndValue(100000);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  QApplication::processEvents();
  const QImage atEnd = picture(bar);
  quint64 paints = bar.paints();
  bar.setValue(40000);  // the user scrolls back
  QApplication::processEvents();
  EXPECT_GT(bar.paints(), paints);
  EXPECT_NE(atEnd, picture(bar));

  // Following resumes: the slider goes back to the end, and the bar shows it.
  paints = bar.paints();
  bar.setMaximumAndValue(100010);
  QApplication::processEvents();
  EXPECT_GT(bar.paints(), paints);
  EXPECT_EQ(atEnd, picture(bar));
}

}  // namespace
