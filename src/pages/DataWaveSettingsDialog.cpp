/*
 * Builds a modal dialog that edits how a waveform page draws its twenty curves. FormShow() copies
 * the chart's colours, the page's zoom factors, line width, draw-all-points and window width into
 * the controls, both at construction and on every show. btn_renewClick() only resets the controls
 * to defaults. btn_okClick() writes everything back to the chart and the page, then re-fits the
 * visible window and scrollbar to the new window width. The page is changed only when OK is
 * pressed.
 */
#include "DataWaveSettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>

#include "ColorButton.h"
#include "NumberFormat.h"
#include "WavePage.h"
#include "WaveSettings.h"

DataWaveSettingsDialog::DataWaveSettingsDialog(WavePage& page, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_page(page) {
  setObjectName("Form_waveset");
  setWindowTitle(QStringLiteral("ORVEX地面站--波形设置"));
  setModal(true);
  auto* grid = new QGridLayout(this);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(3);
  for (int col = 0; col < 2; ++col) {
    grid->addWidget(new QLabel(QStringLiteral("颜色"), this), 0, col * 2, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("缩放"), this), 0, col * 2 + 1, Qt::AlignCenter);
  }
  for (int i = 0; i < 20; ++i) {
    // Curves 1 to 10 fill grid rows 1 to 10 in columns 0 and 1, and curves 11 to 20 fill columns 2
    // and 3. For example, i = 13 gives row 4, column 2.
    const int row = 1 + i % 10, col = (i / 10) * 2;
    tbtnc[i] = new ColorButton(QStringLiteral("曲线%1").arg(i + 1), this);
    tbtnc[i]->setObjectName(QStringLiteral("tbtnc_%1").arg(i + 1));
    iang_wavezoom[i] = new QDoubleSpinBox(this);
    iang_wavezoom[i]->setObjectName(QStringLiteral("iang_wavezoom%1").arg(i + 1));
    iang_wavezoom[i]->setDecimals(4);
    // Zero and negative values can be entered here, but OK replaces any factor that is not
    // positive with 1.
    iang_wavezoom[i]->setRange(-1e6, 1e6);
    iang_wavezoom[i]->setValue(1.0);
    grid->addWidget(tbtnc[i], row, col);
    grid->addWidget(iang_wavezoom[i], row, col + 1);
  }
  tbtnc_back = new ColorButton(QStringLiteral("背景"), this);
  tbtnc_back->setObjectName("tbtnc_back");
  chk_drawallpoints = new QCheckBox(QStringLiteral("DrawAllPoints"), this);
  chk_drawallpoints->setObjectName("chk_drawallpoints");
  iint_axes_b_x = new QSpinBox(this);
  iint_axes_b_x->setObjectName("iint_axes_b_x");
  iint_axes_b_x->setRange(1, 100000);
  iint_axes_b_x->setValue(1500);
  cbb_linewith = new QComboBox(this);
  cbb_linewith->setObjectName("cbb_linewith");
  cbb_linewith->setEditable(true);
  cbb_linewith->addItems({"1", "2", "3"});
  cbb_linewith->setCurrentText("1");
  btn_renew = new QPushButton(QStringLiteral("默认"), this);
  btn_renew->setObjectName("btn_renew");
  btn_ok = new QPushButton(QStringLiteral("确定"), this);
  btn_ok->setObjectName("btn_ok");
  btn_ok->setDefault(true);

  grid->addWidget(tbtnc_back, 11, 0);
  grid->addWidget(chk_drawallpoints, 11, 1, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("X轴PointNum"), this), 12, 0);
  grid->addWidget(iint_axes_b_x, 12, 1);
  grid->addWidget(new QLabel(QStringLiteral("LineWith"), this), 12, 2);
  grid->addWidget(cbb_linewith, 12, 3);
  grid->addWidget(btn_renew, 13, 0, 1, 2);
  grid->addWidget(btn_ok, 13, 2, 1, 2);
  lbl_memory = new QLabel(this);
  lbl_memory->setObjectName("lbl_memory");
  grid->addWidget(lbl_memory, 14, 0, 1, 4);

  connect(btn_renew, &QPushButton::clicked, this, &DataWaveSettingsDialog::btn_renewClick);
  connect(btn_ok, &QPushButton::clicked, this, &DataWaveSettingsDialog::btn_okClick);
  // Runs here and again in showEvent, so a reused dialog shows the page's current state and not
  // what was last typed.
  FormShow();
}

void DataWaveSettingsDialog::showEvent(QShowEvent* e) {
  FormShow();
  QDialog::showEvent(e);
}

void DataWaveSettingsDialog::FormShow() {
  WaveChart* chart = m_page.chart1;
  lbl_memory->setText(m_page.memoryText());
  const float* zoom = m_page.waveZoom();
  for (int i = 0; i < 20; ++i) {
    tbtnc[i]->setColor(chart->curve(i).color);
    iang_wavezoom[i]->setValue(zoom[i]);
  }
  tbtnc_back->setColor(chart->background());
  // The line width and draw-all-points controls apply to every curve, so curve 0 stands for all of
  // them.
  cbb_linewith->setCurrentText(QString::number(chart->curve(0).lineWidth));
  iint_axes_b_x->setValue(m_page.WAVE_PAGENUM);
  chk_drawallpoints->setChecked(chart->curve(0).drawAllPoints);
}

void DataWaveSettingsDialog::btn_renewClick() {
  for (int i = 0; i < 20; ++i) {
    // The default table stores colours in the Windows form and is converted here; the chart is
    // untouched until OK.
    tbtnc[i]->setColor(WavePage::colorFromWin(orv::kDefaultWaveColors[i]));
    iang_wavezoom[i]->setValue(1.0);
  }
  tbtnc_back->setColor(WavePage::colorFromWin(orv::kDefaultWaveBackground));
  cbb_linewith->setCurrentText("1");
  // The dialog's own defaults: a shorter window and every point drawn.
  iint_axes_b_x->setValue(1000);
  chk_drawallpoints->setChecked(true);
}

void DataWaveSettingsDialog::btn_okClick() {
  WaveChart* chart = m_page.chart1;
  float* zoom = m_page.waveZoom();
  for (int k = 0; k < 20; ++k) {
    chart->setCurveColor(k, tbtnc[k]->color());
    int width = 0;
    const QString text = cbb_linewith->currentText();
    // The same text is parsed on every pass, so a bad value fails on the first one. The box opens
    // without blocking and deletes itself when closed.
    if (!orv::parseInt(text.toStdString(), &width)) {
      // Curve 1 has its colour already; the rest stays as it was, and the dialog stays open.
      auto* box =
          new QMessageBox(QMessageBox::Critical, windowTitle(),
                          QStringLiteral("'%1' 不是有效的整数值").arg(text), QMessageBox::Ok, this);
      box->setAttribute(Qt::WA_DeleteOnClose);
      box->open();
      return;
    }
    chart->setCurveLineWidth(k, width);
    chart->setCurveDrawAllPoints(k, chk_drawallpoints->isChecked());
    const float z = static_cast<float>(iang_wavezoom[k]->value());
    // A zoom of 0 or -2 is stored as 1.0, while 0.5 is stored as it is.
    zoom[k] = z > 0 ? z : 1.0f;
  }
  chart->setBackground(tbtnc_back->color());
  m_page.WAVE_PAGENUM = iint_axes_b_x->value();
  m_page.RzNumericEdit_wave_pagenum->setValue(m_page.WAVE_PAGENUM);
  // The spin box on the page is updated first, so Pagenum_change works from the new window width.
  m_page.Pagenum_change();
  // With 500 points and a window of 1500, the axis stretches to 1500 and the scrollbar is pinned
  // at 0. With 3000 points and 1500, the view shows 1500 to 3000 and the scrollbar sits at its
  // maximum, 1500. When the two are equal, neither branch runs.
  const int n = m_page.waveXcnt(), p = m_page.WAVE_PAGENUM;
  if (n < p) {
    chart->setBottomMaximum(p);
    m_page.scr_wave_b->setValue(0);
    m_page.scr_wave_b->setMaximum(0);
  }
  if (p < n) {
    chart->setBottomRange(n - p, n);
    m_page.scr_wave_b->setMaximum(n - p);
    m_page.scr_wave_b->setValue(n - p);
  }
  chart->setBackground(tbtnc_back->color());
  chart->refresh();
  // Closes the dialog with a positive result after every curve has been updated.
  accept();
}
