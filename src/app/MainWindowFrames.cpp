// The parser's hooks for the frame view, the user frames and the spreadsheet trigger: the main
// window only hands them on to the pages that own them.
#include "CsvRecordingPage.h"
#include "DataWavePage.h"
#include "MainWindow.h"
#include "MapPage.h"
#include "OnOffSlider.h"
#include "UserFramesPage.h"

void MainWindow::wireFramePages() {
  m_userFramesPage->setWaveFeed(&m_dataWavePage->waveFeed());
  m_userFramesPage->setValueStored([this](int s) { m_csvRecordingPage->userValueDecoded(s); });
}

void MainWindow::skippedByte(uint8_t b) {
  ++m_chunkSkipped;
  m_userFramesPage->skippedByte(b);
}
void MainWindow::sumError(uint8_t first) {
  if (sSlider_mavlink->isOn()) {
    // With MAVLink on the line, "AA AA" inside a MAVLink message looks like a frame whose sum
    // fails; the parser passes over that one byte, which is judged like any skipped byte.
    ++m_chunkSkipped;
  } else {
    ++m_sumErrors;
    ++m_stepErrors;
  }
  m_userFramesPage->sumError(first);
}
void MainWindow::checkedFrame(const uint8_t* frame, size_t len) {
  m_lastGoodFrame.start();
  m_userFramesPage->checkedFrame(frame, len);
  m_mapPage->checkedFrame(frame, len, m_rxTimeUs);
}
bool MainWindow::userFrameEnabled(int k) { return m_userFramesPage->userFrameEnabled(k); }
void MainWindow::userFrame(const uint8_t* frame, size_t len) {
  m_lastGoodFrame.start();
  m_userFramesPage->userFrame(frame, len);
}
void MainWindow::csvTrigger(orv::CsvTrigger which) { m_csvRecordingPage->csvTrigger(which); }
