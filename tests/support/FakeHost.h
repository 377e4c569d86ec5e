#pragma once
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include "PageHost.h"
#include "QtPrinters.h"

/// A stand-in for the main window when a page is tested on its own: a temporary data folder,
/// switchable flags, and a record of what the page asked the host to do.
class FakeHost : public PageHost {
 public:
  FakeHost() { m_state.PROGRAM_DATA_FILE = m_dir.path() + "/"; }
  AppState& state() override { return m_state; }
  PageEvents& events() override { return m_events; }
  QString activeTabCaption() const override { return activeCaption; }
  bool sumCheckOn() const override { return sumCheck; }
  bool mavlinkOn() const override { return mavlink; }
  bool flyControlOn() const override { return flyControl; }
  void ExtractResAndRUN(const QString& resType, const QString& resName, const QString& resNewName,
                        bool run, const QString& sParam) override {
    extracted << QStringList{resType, resName, resNewName, run ? "1" : "0", sParam}.join('|');
  }
  void runProgram(const QString& file, const QString& params) override {
    ran << file + '|' + params;
  }
  void setLinkStateImage(int image) override { linkStateImage = image; }
  QString dataDir() const { return m_state.PROGRAM_DATA_FILE; }

  QString activeCaption;
  bool sumCheck = true;
  bool mavlink = false;
  bool flyControl = false;
  int linkStateImage = -1;
  QStringList extracted;
  QStringList ran;

 private:
  QTemporaryDir m_dir;
  AppState m_state;
  PageEvents m_events;
};
