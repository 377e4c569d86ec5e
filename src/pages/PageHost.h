#pragma once
#include <QString>

#include "AppState.h"
#include "PageEvents.h"

/// What pages may ask of the window that hosts them: the shared state, the events every page
/// may listen to, and a few program-wide switches.
class PageHost {
 public:
  virtual ~PageHost() = default;
  virtual AppState& state() = 0;
  virtual PageEvents& events() = 0;
  /// Caption of the active tab of the main page control ("飞控状态", "基本收发", …).
  virtual QString activeTabCaption() const = 0;
  virtual bool sumCheckOn() const = 0;
  virtual bool mavlinkOn() const = 0;
  virtual bool flyControlOn() const = 0;
  /// Writes an embedded file into the data folder and, if run, opens it a second later.
  virtual void ExtractResAndRUN(const QString& resType, const QString& resName,
                                const QString& resNewName, bool run, const QString& sParam) = 0;
  /// Starts an installed program with its parameters (the companion when it comes with the
  /// package).
  virtual void runProgram(const QString& file, const QString& params) = 0;
  /// Image index of the status bar's link-state pane (2 poor, 3 good).
  virtual void setLinkStateImage(int image) = 0;
};
