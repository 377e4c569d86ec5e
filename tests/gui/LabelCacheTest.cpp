// Texts laid out once and drawn again look exactly as QPainter::drawText draws them.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "LabelCache.h"

namespace {

TEST(LabelCache, DrawsWhatDrawTextDraws) {
  // Tick labels, legend entries with last values, titles in other scripts (drawn from a
  // fallback font with its own line height), texts wider than their box (cut at its edges)
  // and texts drawText lays out on its own (several lines, spaces at the ends).
  const char* texts[] = {"0",
                         "-1",
                         "0.5",
                         "1500",
                         "-12.25",
                         "123456",
                         "3.1416",
                         "1e+06",
                         "-0.005",
                         "Series1",
                         "Series12: -0.125",
                         "横滚角",
                         "俯仰角: -3.5",
                         "ÄÖÜ gy",
                         "αβγ",
                         "W",
                         "two\nlines",
                         " padded ",
                         ""};
  const int flagSets[] = {Qt::AlignHCenter, Qt::AlignRight | Qt::AlignVCenter,
                          Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignCenter, Qt::AlignBottom};
  const QFont fonts[] = {QFont(), QFont(QFont().family(), 13, QFont::Bold)};
  const QColor background(0x26, 0x26, 0x26), ink(0xC8, 0xC8, 0xC8);
  LabelCache cache;
  int differ = 0, cases = 0;
  for (int round = 0; round < 2; ++round) {  // laid out, then taken from the cache
    for (const QFont& font : fonts) {
      const int h = QFontMetrics(font).height();
      for (const char* t : texts) {
        const QString text = QString::fromUtf8(t);
        for (int flags : flagSets)
          for (int dx = 0; dx < 4; ++dx)
            for (int w : {120, 37, 60, 12})
              for (int rh : {h, h + 4, h + 5}) {
                const QRect r(-3 + 7 * dx, 5 + dx % 3, w, rh);
                QImage want(160, 50, QImage::Format_RGB32), got(160, 50, QImage::Format_RGB32);
                want.fill(background);
                got.fill(background);
                {
                  QPainter p(&want);
                  p.setFont(font);
                  p.setPen(ink);
                  p.drawText(r, flags, text);
                }
                {
                  QPainter p(&got);
                  p.setFont(font);
                  p.setPen(ink);
                  cache.draw(p, r, flags, text);
                }
                ++cases;
                if (want != got && ++differ <= 5)
                  ADD_FAILURE() << "'" << t << "' flags " << flags << " in " << r.x() << ","
                                << r.y() << " " << w << "x" << rh;
              }
        EXPECT_EQ(QFontMetrics(font).horizontalAdvance(text), cache.advance(font, text)) << t;
      }
    }
  }
  EXPECT_EQ(0, differ) << "of " << cases;
}

}  // namespace
