// The link button, the port list and the reopening of a port that comes back.
#include <QComboBox>
#include <QGroupBox>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QToolButton>

#include "FcSettingsPage.h"
#include "MainWindow.h"
#include "MapPage.h"
#include "OnOffSlider.h"
#include "RadioGroup.h"
#include "SessionControl.h"
#include "StatusLabel.h"

void MainWindow::btn_linkClick() {
  const QString mode = rdg_linkmode->selectedText();
  if (!Link_OK() && mode == QLatin1String("COM")) {
    // Opening the port ends a replay: live bytes and recorded ones must not mix.
    m_session->stopReplay();
    m_link->Link_OK = ComOpen();
    if (Link_OK()) {
      m_session->linkOpened(comNameText().trimmed(), int(m_link->ComPort1->baudRate()));
      m_mapPage->linkOpened();
      m_fcSettingsPage->linkOpened();
    }
  } else if (Link_OK() && mode == QLatin1String("COM")) {
    m_link->Link_OK = !ComClose();
    m_link->lostPort = {};  // closed on purpose: nothing to bring back
    m_session->linkClosed();
  }
  if (Link_OK()) m_reopenTimer.stop();
  updateLinkControls();
}

void MainWindow::updateLinkControls() {
  const bool open = Link_OK();
  btn_link->setIcon(QIcon(sAlphaImageList_status.value(open ? 1 : 0)));
  btn_link->setText(open ? QStringLiteral("断开连接") : QStringLiteral("打开连接"));
  gpb_linkset->setEnabled(!open);
  if (open) {
    if (rdg_linkmode->selectedText() == QLatin1String("COM"))
      RzLabel_linktype->setText("COM:" + cbb_comname->currentText() +
                                "\rBAUD:" + cbb_baud->currentText());
  } else {
    RzLabel_linktype->setText(QStringLiteral("COM:#\rBAUD:#"));
  }
}

void MainWindow::btn_comscanClick() {
  refreshPortNames();
  ComScan();
}

void MainWindow::refreshPortNames() {
  // Keep what the user typed or picked; only the list changes.
  const QString text = cbb_comname->currentText();
  QStringList names = m_portLister ? m_portLister() : QStringList();
  orv::sortPortNames(names);
  cbb_comname->blockSignals(true);
  cbb_comname->clear();
  cbb_comname->addItems(names);
  cbb_comname->setEditText(text);
  cbb_comname->blockSignals(false);
}

void MainWindow::linkLost() {
  // The port is gone: show the link closed at once, so one click opens it again.
  m_link->Link_OK = false;
  updateLinkControls();
  if (!m_link->lostPort.isEmpty()) m_reopenTimer.start();
}

void MainWindow::reopenStep() {
  if (Link_OK() || m_link->lostPort.isEmpty() ||
      rdg_linkmode->selectedText() != QLatin1String("COM")) {
    m_reopenTimer.stop();
    return;
  }
  // A replay owns the receive path until it ends; the port comes back after it.
  if (!sSlider_autoreopen->isOn() || m_session->isReplaying()) return;
  const QString path = m_link->lostPort.findAmong(QSerialPortInfo::availablePorts());
  if (path.isEmpty()) return;
  const int baud = m_link->lostBaud;
  // The device node may appear a moment before it opens: try again on the next step, quietly.
  if (!m_link->openPort(path, baud, nullptr)) return;
  m_reopenTimer.stop();
  cbb_comname->setEditText(path);
  cbb_baud->setEditText(QString::number(baud));
  m_link->Link_OK = true;
  updateLinkControls();
  m_session->linkOpened(path, baud);
  m_mapPage->linkOpened();
  m_fcSettingsPage->linkOpened();
  AddLog(QStringLiteral("串口%1已重新接入，已按波特率%2自动打开").arg(path).arg(baud));
}
