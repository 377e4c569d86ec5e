// The waveform settings dialog acting on a real data waveform page.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "ColorButton.h"
#include "DataWavePage.h"
#include "DataWaveSettingsDialog.h"
#include "FakeHost.h"
#include "ModalProbe.h"
#include "WaveSettings.h"

namespace {

// Fills curve 0 of chart1 with 3000 points at x = 1 to 3000 and sets WAVE_XCNT to 3000, so a
// page-size change has a known point count to repage against; a page of 1000 puts the scrollbar
// and the window start at 3000 − 1000 = 2000.
class WavesetDialogTest : public ::testing::Test {
 protected:
  WavesetDialogTest() : page(host) {
    for (int i = 1; i <= 3000; ++i) page.chart1->store().appendPoint(0, i, i);
    page.waveFeed().WAVE_XCNT = 3000;
  }
  // The EXPECT records a missing widget under its name but does not stop the test; the pointer is
  // returned exactly as findChild found it.
  template <typename T>
  T* child(DataWaveSettingsDialog& d, const QString& name) {
    T* w = d.findChild<T*>(name);
    EXPECT_NE(nullptr, w) << name.toStdString();
    return w;
  }
  // host must be declared before page, because members are built in declaration order and page is
  // constructed from host.
  FakeHost host;
  DataWavePage page;
};

// Widget names count from 1 while curve and zoom indices count from 0: curve index 4 shows on
// tbtnc_5 and WAVE_ZOOM[19] on iang_wavezoom20.
TEST_F(WavesetDialogTest, ShowsThePageSettings) {
  page.chart1->setCurveColor(4, QColor(9, 8, 7));
  page.chart1->setCurveLineWidth(0, 3);
  page.chart1->setCurveDrawAllPoints(0, true);
  page.waveFeed().WAVE_ZOOM[19] = 2.5f;
  page.WAVE_PAGENUM = 700;
  DataWaveSettingsDialog d(page);
  d.show();
  EXPECT_EQ(QString("ORVEX地面站--波形设置"), d.windowTitle());
  EXPECT_EQ(QString("曲线5"), child<ColorButton>(d, "tbtnc_5")->text());
  EXPECT_EQ(QColor(9, 8, 7), child<ColorButton>(d, "tbtnc_5")->color());
  EXPECT_EQ(2.5, child<QDoubleSpinBox>(d, "iang_wavezoom20")->value());
  EXPECT_EQ(4, child<QDoubleSpinBox>(d, "iang_wavezoom20")->decimals());
  // The test never sets a background, so #262626 is what the dialog shows for the page's starting
  // background.
  EXPECT_EQ(QColor(0x26, 0x26, 0x26), child<ColorButton>(d, "tbtnc_back")->color());
  EXPECT_EQ(QString("3"), child<QComboBox>(d, "cbb_linewith")->currentText());
  EXPECT_EQ(700, child<QSpinBox>(d, "iint_axes_b_x")->value());
  EXPECT_TRUE(child<QCheckBox>(d, "chk_drawallpoints")->isChecked());
  EXPECT_EQ(QString("默认"), child<QPushButton>(d, "btn_renew")->text());
  EXPECT_EQ(QString("确定"), child<QPushButton>(d, "btn_ok")->text());
}

// The defaults button only refills the dialog's widgets; the page keeps its red curve and its page
// size of 1500 until OK is pressed.
TEST_F(WavesetDialogTest, DefaultsButtonOnlyRefillsTheDialog) {
  page.chart1->setCurveColor(0, Qt::red);
  DataWaveSettingsDialog d(page);
  d.show();
  child<QDoubleSpinBox>(d, "iang_wavezoom3")->setValue(7);
  QTest::mouseClick(child<QPushButton>(d, "btn_renew"), Qt::LeftButton);
  const char* colors[20] = {"#009298", "#A2007C", "#F1AF00", "#1B4F93", "#E54646",
                            "#008C5E", "#B2001F", "#5BBD2B", "#00DBDB", "#ACACAC",
                            "#00B2BF", "#C57CAC", "#F3C246", "#7388C1", "#F5A89A",
                            "#98D0B9", "#DF4629", "#AFD788", "#9DFFFF", "#FFFFFF"};
  // Each of the 20 colour buttons must hold the colour at its position in the list above, and each
  // zoom must return to 1.
  for (int n = 1; n <= 20; ++n) {
    EXPECT_EQ(QColor(colors[n - 1]), child<ColorButton>(d, QString("tbtnc_%1").arg(n))->color())
        << n;
    EXPECT_EQ(1.0, child<QDoubleSpinBox>(d, QString("iang_wavezoom%1").arg(n))->value());
  }
  EXPECT_EQ(QColor(0x26, 0x26, 0x26), child<ColorButton>(d, "tbtnc_back")->color());
  EXPECT_EQ(QString("1"), child<QComboBox>(d, "cbb_linewith")->currentText());
  // Not the file's defaults (1500, unchecked): the dialog's own.
  EXPECT_EQ(1000, child<QSpinBox>(d, "iint_axes_b_x")->value());
  EXPECT_TRUE(child<QCheckBox>(d, "chk_drawallpoints")->isChecked());
  EXPECT_EQ(QColor(Qt::red), page.chart1->curve(0).color);  // nothing reached the page
  EXPECT_EQ(1500, page.WAVE_PAGENUM);
}

// OK writes every widget back to the page: tbtnc_7 lands on curve index 6, and iang_wavezoomN on
// WAVE_ZOOM[N−1], where a zoom of 0 or below is stored as 1; the line width and draw-all setting
// are applied to all 20 curves.
TEST_F(WavesetDialogTest, OkAppliesEverythingAndRepages) {
  DataWaveSettingsDialog d(page);
  d.show();
  child<ColorButton>(d, "tbtnc_7")->setColor(QColor(1, 2, 3));
  child<ColorButton>(d, "tbtnc_back")->setColor(QColor(0, 0, 0));
  child<QDoubleSpinBox>(d, "iang_wavezoom2")->setValue(0.5);
  child<QDoubleSpinBox>(d, "iang_wavezoom3")->setValue(0);   // not > 0: becomes 1
  child<QDoubleSpinBox>(d, "iang_wavezoom4")->setValue(-2);  // likewise
  child<QComboBox>(d, "cbb_linewith")->setCurrentText("2");
  child<QCheckBox>(d, "chk_drawallpoints")->setChecked(true);
  child<QSpinBox>(d, "iint_axes_b_x")->setValue(1000);
  QTest::mouseClick(child<QPushButton>(d, "btn_ok"), Qt::LeftButton);

  EXPECT_EQ(QDialog::Accepted, d.result());
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(QColor(1, 2, 3), page.chart1->curve(6).color);
  EXPECT_EQ(QColor(0, 0, 0), page.chart1->background());
  const float* zoom = page.waveFeed().WAVE_ZOOM;
  EXPECT_EQ(0.5f, zoom[1]);
  EXPECT_EQ(1.0f, zoom[2]);
  EXPECT_EQ(1.0f, zoom[3]);
  for (int k = 0; k < 20; ++k) {
    EXPECT_EQ(2, page.chart1->curve(k).lineWidth);
    EXPECT_TRUE(page.chart1->curve(k).drawAllPoints);
  }
  // With 3000 points and a page of 1000, the scrollbar's maximum and value both become 2000, and
  // the bottom axis shows the last page, 2000 to 3000.
  EXPECT_EQ(1000, page.WAVE_PAGENUM);
  EXPECT_EQ(1000, page.RzNumericEdit_wave_pagenum->value());
  EXPECT_EQ(2000, page.scr_wave_b->maximum());
  EXPECT_EQ(2000, page.scr_wave_b->value());
  EXPECT_EQ(2000, page.chart1->bottomMin());
  EXPECT_EQ(3000, page.chart1->bottomMax());
  EXPECT_FALSE(QFile::exists(host.dataDir() + "WAVESET.INI"));  // written only at close
}

// A line width of 2.5 raises a message box and leaves the dialog open; by then curve 0's colour
// has been applied, but curve 1's colour, the line width and the page size have not.
TEST_F(WavesetDialogTest, NonIntegerLineWidthStopsOkAfterTheFirstColour) {
  const QColor before1 = page.chart1->curve(1).color;
  DataWaveSettingsDialog d(page);
  d.show();
  child<ColorButton>(d, "tbtnc_1")->setColor(QColor(10, 20, 30));
  child<ColorButton>(d, "tbtnc_2")->setColor(QColor(40, 50, 60));
  child<QSpinBox>(d, "iint_axes_b_x")->setValue(100);
  child<QComboBox>(d, "cbb_linewith")->setCurrentText("2.5");
  QTest::mouseClick(child<QPushButton>(d, "btn_ok"), Qt::LeftButton);

  QMessageBox* box = d.findChild<QMessageBox*>();
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(QString("'2.5' 不是有效的整数值"), box->text());
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(QColor(10, 20, 30), page.chart1->curve(0).color);
  EXPECT_EQ(before1, page.chart1->curve(1).color);
  EXPECT_EQ(1, page.chart1->curve(0).lineWidth);
  EXPECT_EQ(1500, page.WAVE_PAGENUM);
  box->close();

  // Once the width is corrected, a second OK applies the remaining fields, including page size 100
  // and width 3 on the last curve.
  child<QComboBox>(d, "cbb_linewith")->setCurrentText("3");  // corrected, OK goes through
  QTest::mouseClick(child<QPushButton>(d, "btn_ok"), Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(3, page.chart1->curve(19).lineWidth);
  EXPECT_EQ(100, page.WAVE_PAGENUM);
}

TEST_F(WavesetDialogTest, SettingsButtonOpensTheDialogModally) {
  QString cls, title;
  bool modal = false;
  // The probe's handler runs on the dialog that the page opens, records its class, title and
  // modality, and then rejects it.
  ModalProbe probe([&](QDialog* d) {
    cls = d->metaObject()->className();
    title = d->windowTitle();
    modal = d->isModal();
    d->reject();  // closing any other way applies nothing
  });
  page.chart1->setCurveColor(0, Qt::green);
  QTest::mouseClick(page.btn_chart_set, Qt::LeftButton);
  ASSERT_TRUE(probe.answered());
  EXPECT_EQ(QString("DataWaveSettingsDialog"), cls);
  EXPECT_EQ(QString("ORVEX地面站--波形设置"), title);
  EXPECT_TRUE(modal);
  // The colour set before opening survives a reject, and afterwards the dialog is no longer among
  // the page's children.
  EXPECT_EQ(QColor(Qt::green), page.chart1->curve(0).color);
  EXPECT_EQ(nullptr, page.findChild<DataWaveSettingsDialog*>());  // released after it closed
}

}  // namespace
