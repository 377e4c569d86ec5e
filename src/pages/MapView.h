#pragma once
#include <QPointF>
#include <QWidget>
#include <vector>

#include "GpsTrack.h"
#include "MapMath.h"

class MapTiles;
class QLabel;

/// The drawn map of the map page: tiles (or a metric grid), the track as a line, home, the
/// craft as an arrow turned by its yaw, a scale bar and a north arrow. The wheel zooms about
/// the cursor, dragging pans; both end following.
class MapView : public QWidget {
  Q_OBJECT
 public:
  MapView(const orv::GpsTrack& track, MapTiles& tiles, QWidget* parent = nullptr);

  /// Takes new track points (cheap when nothing changed); true when there were any.
  bool syncTrack();
  /// The craft's place and heading; hidden until the first fix.
  void setCraft(bool valid, orv::map::LatLon p, double yawDeg);

  double zoom() const { return m_zoom; }
  orv::map::World center() const { return m_center; }
  void setView(orv::map::World center, double zoom);
  void centerOn(orv::map::LatLon p);
  /// Zooms by `steps` (one wheel notch is 1/2) keeping the place under `pos` where it is.
  void zoomAbout(QPointF pos, double steps);
  /// Shows the whole track and home (a single place at street level); false when empty.
  bool fitAll();
  /// With follow on: brings the craft back to the middle when it nears the edge.
  void setFollow(bool on);
  bool follow() const { return m_follow; }
  /// Moves the view if following needs it; true when it moved.
  bool followStep();

  QPointF toScreen(orv::map::World w) const;
  orv::map::World toWorld(QPointF p) const;
  /// Where the craft's arrow is drawn, and whether it is drawn at all.
  bool craftOnScreen(QPointF* at = nullptr) const;
  /// Track points the last paint drew after thinning (benchmarks and tests look at it).
  int drawnPoints() const { return m_drawnPoints; }
  /// Length of the scale bar in metres and its caption, as last drawn.
  QString scaleCaption() const { return m_scaleCaption; }

 signals:
  /// The user moved the view by hand (following ends).
  void userMoved();
  void viewChanged();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  double pixelsPerWorld() const;
  void drawTiles(QPainter& p);
  void drawGrid(QPainter& p);
  void drawTrack(QPainter& p);
  void drawMarks(QPainter& p);
  void drawScaleAndNorth(QPainter& p);

  const orv::GpsTrack& m_track;
  MapTiles& m_tiles;
  std::vector<orv::map::World> m_world;  // projected track points, x unwrapped
  uint64_t m_syncedRevision = ~0ull;
  uint64_t m_syncedDropped = 0;
  orv::map::World m_center{0.5, 0.5};
  double m_zoom = 2;
  bool m_follow = true;
  bool m_craftValid = false;
  orv::map::World m_craft;
  double m_yaw = 0;
  bool m_dragging = false;
  QPointF m_dragFrom;
  int m_drawnPoints = 0;
  std::vector<uint8_t> m_inked;  // drawTrack's covered cells
  QString m_scaleCaption;
};
