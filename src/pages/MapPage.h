#pragma once
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "GpsTrack.h"
#include "PageHost.h"
#include "ParserHooks.h"

class MapTiles;
class MapView;
class QComboBox;
class QLabel;
class QToolButton;

/// The "地图" page: the flight track of every GPS fix on offline map tiles (an MBTiles file
/// or a z/x/y tile folder) or on a metric grid, the craft, home, and distance and bearing
/// home. The track grows from the receive path whether or not the page is shown; the view is
/// refreshed only while it is. Settings live in MAPSET.INI of the data folder.
class MapPage : public QWidget, public orv::ParserHooks {
  Q_OBJECT
 public:
  enum SourceIndex { SourceGrid = 0, SourceMbTiles = 1, SourceFolder = 2 };
  static constexpr int kRefreshMs = 100;
  static constexpr const char* kSettingsFile = "MAPSET.INI";

  explicit MapPage(PageHost& host, QWidget* parent = nullptr);
  ~MapPage() override;

  /// Every checked frame from the parser, with the receive time of its chunk (µs since 1970):
  /// GPS frames add to the track.
  void checkedFrame(const uint8_t* frame, size_t len, int64_t timeUs);
  /// A frame from the receive path, at the arrival time of its chunk.
  void checkedFrame(const uint8_t* frame, size_t len) override {
    checkedFrame(frame, len, m_host.state().rxTimeUs);
  }
  /// The link has opened: the next 3-D fix becomes home.
  void linkOpened();
  /// The decoded state starts over (a replay starts or seeks): the track too.
  void restartTrack();

  /// Opens a map source (grid needs no path); false with a message when it cannot be read.
  bool setSource(int index, const QString& path);
  /// Writes MAPSET.INI; false (and a log line) when it could not be written.
  bool saveSettings();
  void FormCloseQuery(QObject* sender, bool& canClose);

  /// The 100 ms refresh while shown: track, craft, panel, following.
  void tmr_mapTimer();
  void btn_map_fitClick();
  void btn_map_clearClick();
  void btn_map_homeClick();
  void btn_map_exportClick();
  void cbb_map_sourceChange(int index);

  /// What asks for a file: kind is SourceMbTiles, SourceFolder or -1 for the export file.
  void setFileChooser(std::function<QString(int kind)> chooser) { m_chooser = std::move(chooser); }

  const orv::GpsTrack& track() const { return m_track; }
  MapTiles& tiles() { return *m_tiles; }
  QString settingsFile() const;

  QToolButton* btn_map_follow = nullptr;
  QToolButton* btn_map_fit = nullptr;
  QToolButton* btn_map_clear = nullptr;
  QToolButton* btn_map_home = nullptr;
  QToolButton* btn_map_export = nullptr;
  QComboBox* cbb_map_source = nullptr;
  QLabel* lbl_map_source = nullptr;
  QLabel* lbl_map_info = nullptr;
  MapView* pnl_map_view = nullptr;
  QTimer tmr_map;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void loadSettings();
  void updatePanel();
  void showSourceLabel();

  PageHost& m_host;
  orv::GpsTrack m_track;
  MapTiles* m_tiles = nullptr;
  int m_sourceIndex = SourceGrid;
  QString m_sourcePath;
  bool m_viewPlaced = false;  // the view has been put somewhere useful once
  std::function<QString(int)> m_chooser;
};
