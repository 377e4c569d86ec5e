/*
 * Moves a chart from its parent into a frameless top-level window and puts it back in giveBack().
 * The constructor saves the chart's parent and geometry and puts a placeholder widget in the
 * chart's place in the parent's layout. It then adds the chart to its own margin-free layout,
 * under a close button. Esc or the button closes the window, which emits closing() and, with
 * WA_DeleteOnClose, deletes the window.
 */
#include "WaveChartFullScreen.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QToolButton>

#include "WaveChart.h"

ChartFullScreenHost::ChartFullScreenHost(WaveChart* chart)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_chart(chart) {
  setObjectName("ChartTool2");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(chart->window()->windowTitle());
  m_home = chart->parentWidget();
  m_homeGeometry = chart->geometry();
  // A stand-in keeps the chart's place in its layout while it is away.
  if (m_home && m_home->layout()) {
    m_placeholder = new QWidget(m_home);
    // replaceWidget hands back the chart's old layout item for deletion; null means the chart was
    // not in that layout, so the placeholder goes and giveBack uses the saved geometry instead.
    if (QLayoutItem* old = m_home->layout()->replaceWidget(chart, m_placeholder)) {
      delete old;
    } else {
      delete m_placeholder;
    }
  }
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(chart);
  chart->show();
  m_close = new QToolButton(this);
  m_close->setObjectName("btn_fullscreen_close");
  m_close->setText(QStringLiteral("✕"));
  m_close->setToolTip(QStringLiteral("退出全屏 (Esc)"));
  m_close->setAutoRaise(true);
  m_close->raise();
  connect(m_close, &QToolButton::clicked, this, &QWidget::close);
}

void ChartFullScreenHost::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  m_close->adjustSize();
  // Keeps the button 4 pixels from the top-right corner at every window size.
  m_close->move(width() - m_close->width() - 4, 4);
  m_close->raise();
}

void ChartFullScreenHost::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape)
    close();
  else
    QWidget::keyPressEvent(e);
}

void ChartFullScreenHost::closeEvent(QCloseEvent* e) {
  emit closing();
  e->accept();
}

void ChartFullScreenHost::giveBack() {
  if (!m_chart) return;
  WaveChart* chart = m_chart;
  // Cleared first, so a second giveBack, or one after forget(), returns at once.
  m_chart = nullptr;
  layout()->removeWidget(chart);
  if (!m_home) {
    // With no parent to go back to, the chart becomes a hidden top-level widget.
    chart->setParent(nullptr);
    chart->hide();
    return;
  }
  chart->setParent(m_home);
  if (m_placeholder && m_home->layout()) {
    delete m_home->layout()->replaceWidget(m_placeholder, chart);
    delete m_placeholder;
  } else {
    chart->setGeometry(m_homeGeometry);
  }
  chart->show();
}
