#pragma once
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QLine>
#include <QPointer>
#include <QPolygonF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "ChartFile.h"
#include "LabelCache.h"
#include "SampleStore.h"
#include "WaveChartFullScreen.h"

class QPainter;

/// Look of one curve of a WaveChart.
struct WaveCurve {
  QString title;
  QColor color = Qt::white;
  bool visible = false;
  int lineWidth = 1;
  bool drawAllPoints = false;
  bool marks = false;
};

/// Line chart of twenty curves drawn from its SampleStore. Appending points never repaints:
/// the owner calls refresh() when it wants a new picture, and moving an axis repaints.
/// Without draw-all-points each curve costs one min–max stroke per pixel column.
class WaveChart : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCurves = orv::SampleStore::kCurves;
  enum class LegendStyle { Automatic, LastValues };

  explicit WaveChart(QWidget* parent = nullptr);
  ~WaveChart() override;

  orv::SampleStore& store() { return m_store; }
  const orv::SampleStore& store() const { return m_store; }

  const WaveCurve& curve(int k) const { return m_curves[k]; }
  void setCurveTitle(int k, const QString& title);
  void setCurveColor(int k, const QColor& color);
  void setCurveVisible(int k, bool visible);
  void setCurveLineWidth(int k, int width);
  void setCurveDrawAllPoints(int k, bool on);
  void setCurveMarks(int k, bool on);

  // Bottom axis. The range setters make it manual; the single-limit setters only change the
  // manual limit, which an automatic axis ignores until it is made manual.
  void setBottomRange(double min, double max);
  void setBottomMinimum(double v);
  void setBottomMaximum(double v);
  void setBottomAutomatic(bool on);
  bool bottomAutomatic() const { return m_bottom.automatic; }
  /// Limits in force: the manual ones, or the data's extent while automatic.
  double bottomMin() const;
  double bottomMax() const;

  // Left axis: automatic scales to the data of the visible window with 10-pixel margins.
  void setLeftAutomatic(bool on);
  void setLeftRange(double min, double max);
  bool leftAutomatic() const { return m_left.automatic; }
  double leftMin() const;
  double leftMax() const;

  void setBackground(const QColor& c);
  QColor background() const { return m_background; }
  void setLegendVisible(bool on);
  bool legendVisible() const { return m_legendVisible; }
  void setLegendStyle(LegendStyle s);
  LegendStyle legendStyle() const { return m_legendStyle; }

  /// Zooms both axes to the value rectangle (x from left to right, y from bottom to top),
  /// saving the axes first unless already zoomed; emits zoomed() once the axes are there.
  void zoomTo(double x0, double x1, double y0, double y1, bool animate);
  /// The same for the bottom axis alone: the left axis stays as it is (scaling itself to the
  /// data in the window when automatic). A mouse rectangle dragged on past the plot's bottom
  /// edge zooms this way.
  void zoomToX(double x0, double x1, bool animate);
  /// Restores the axes saved by the first zoom (if any) and emits undoZoomed().
  void undoZoom();
  bool isZoomed() const { return m_zoomed; }
  bool isAnimating() const { return m_anim.isActive(); }
  /// Zoom animation: `steps` axis updates spread over `ms` milliseconds.
  void setZoomAnimation(int steps, int ms);

  /// Repaints with the current data (the page's follow step).
  void refresh() { redraw(); }
  /// Draws the whole chart into r, with the zoom rectangle while one is dragged.
  void paintChart(QPainter& p, const QRect& r);
  /// How many times the widget drew its picture afresh. A repaint with nothing changed but
  /// the zoom rectangle shows the last picture again.
  quint64 frameRenders() const { return m_frameRenders; }

  /// Geometry of the last layout, or of the widget's current size when never painted.
  QRect plotRect() const;
  QRect legendItemRect(int k) const;
  /// Axis values at a widget pixel, and back.
  QPointF valueAt(const QPoint& pixel) const;
  QPoint pixelAt(double x, double y) const;
  /// The topmost visible curve drawn within a few pixels of `pixel`, or -1.
  int curveAt(const QPoint& pixel) const;
  /// How many times a curve's points have been reduced to pixel columns. A curve is reduced
  /// again only after its points, the x window or the plot width changed.
  quint64 columnReductions() const { return m_reductions; }

  /// Moves the chart into a full-screen window of its own; Esc or its close button brings it
  /// back to where it was.
  void showFullScreenView();
  void closeFullScreenView();
  bool isFullScreenView() const { return m_fullScreen != nullptr; }
  QWidget* fullScreenWindow() const;

  /// Saves the chart (curves, points, axes, legend, background) as a chart file.
  bool saveFile(const QString& path, QString* error) const;
  /// Replaces the chart by a chart file's content; on failure nothing changes.
  bool loadFile(const QString& path, QString* error);

 signals:
  void zoomed();
  void undoZoomed();
  /// A click on a curve (the Ctrl state is in mods).
  void clickSeries(int curve, Qt::KeyboardModifiers mods);
  void legendToggled(int curve, bool visible);
  void chartDoubleClicked();
  /// Axis values under the mouse cursor.
  void mouseValue(double x, double y);
  void mouseLeft();
  void fullScreenClosed();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  friend class ChartFullScreenHost;
  struct Axis {
    bool automatic = true;
    double min = 0;
    double max = 0;
  };
  struct Layout {
    QRect whole, plot, legend;
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    std::vector<QRect> items;  // legend check boxes with their texts
    bool valid = false;
  };
  /// Marks the picture out of date and schedules a repaint.
  void redraw() {
    m_frameStale = true;
    update();
  }
  void startZoom(double x0, double x1, double y0, double y1, bool animate, bool xOnly);
  void renderChart(QPainter& p, const QRect& r);
  /// The widget's pixels in the backing store, when this paint event repaints all of them.
  bool backingStoreArea(const QPaintEvent& e, QImage* area);
  void pictureDrawn(const QSize& size, qreal dpr);
  void drawZoomRect(QPainter& p) const;
  /// Draw-all-points pays off only while the window holds a few points per pixel column.
  bool sparseEnoughForAllPoints(const Layout& l, int k) const;
  Layout computeLayout(const QRect& r) const;
  void dataYRange(double x0, double x1, double* lo, double* hi) const;
  bool dataXRange(double* lo, double* hi) const;
  QString legendText(int k) const;
  void drawAxes(QPainter& p, const Layout& l) const;
  void drawCurves(QPainter& p, const Layout& l, const QRect& clip);
  const std::vector<orv::ColumnSpan>& columnsOf(const Layout& l, int k);
  bool traceCurve(const Layout& l, int k);
  void hideCoveredStrokes(const QRect& bounds, const bool* direct);
  void drawCurveAll(QPainter& p, const Layout& l, int k);
  /// Every point of the window joined by one-pixel lines written straight into img.
  void drawCurveDirect(QImage& img, const QRect& clip, const Layout& l, int k) const;
  void drawMarks(QPainter& p, const Layout& l, int k);
  void drawLegend(QPainter& p, const Layout& l) const;
  // Everything the legend's pixels come from.
  struct LegendLook {
    QRect area;
    std::vector<QRect> items;
    QStringList texts;
    QRgb colors[kCurves] = {};
    bool visible[kCurves] = {};
    QRgb background = 0;
    QFont font;
    bool operator==(const LegendLook& o) const;
  };
  LegendLook legendLook(const QPainter& p, const Layout& l) const;
  /// The legend's rows hold nothing but the legend.
  bool legendApart(const Layout& l) const;
  void animationStep();
  void returnFromFullScreen();

  orv::SampleStore m_store;
  WaveCurve m_curves[kCurves];
  Axis m_bottom;
  Axis m_left;
  QColor m_background{0x26, 0x26, 0x26};
  bool m_legendVisible = true;
  LegendStyle m_legendStyle = LegendStyle::Automatic;

  // Zoom state.
  bool m_zoomed = false;
  Axis m_savedBottom, m_savedLeft;
  QTimer m_anim;
  QElapsedTimer m_animClock;
  int m_animSteps = 100;
  int m_animMs = 250;
  int m_animStep = 0;
  bool m_zoomXOnly = false;  // the running zoom leaves the left axis alone
  double m_from[4] = {}, m_to[4] = {};

  // Mouse.
  bool m_dragging = false;
  QPoint m_dragStart, m_dragEnd;

  mutable Layout m_layout;
  mutable LabelCache m_labels;
  // A curve's pixel columns, kept until its points, the x window or the plot width change.
  struct ColumnCache {
    uint64_t revision = 0;
    size_t size = 0;  // the curve's points when the spans were made
    double x0 = 0, x1 = 0;
    int columns = -1;
    std::vector<orv::ColumnSpan> spans, previous;
  };
  ColumnCache m_columns[kCurves];
  quint64 m_reductions = 0;
  // What a curve puts on the picture: its min–max strokes, the lines that join strokes that
  // are not neighbours, and the parts of the strokes that no later curve covers.
  struct StrokePiece {
    int x, top, bottom;
  };
  struct CurveInk {
    std::vector<QLine> lines;
    std::vector<QRect> strokes;
    std::vector<StrokePiece> pieces;
  };
  // Scratch reused between paints.
  CurveInk m_ink[kCurves];
  std::vector<quint64> m_cover;  // per pixel column of the plot, a bit per row already taken
  std::vector<orv::ColumnSpan> m_spans;
  QPolygonF m_poly;
  QImage m_legendLayer;  // the legend's pixels as last drawn, background and all
  LegendLook m_legendLayerLook;
  QImage m_frame;            // the widget's picture, kept for repaints that change nothing
  bool m_frameHeld = false;  // m_frame holds the last picture drawn
  bool m_frameStale = true;
  QSize m_pictureSize;  // of the last picture drawn
  qreal m_pictureDpr = 0;
  uint64_t m_frameRevisions[kCurves] = {};  // the store's revisions the picture shows
  quint64 m_frameRenders = 0;
  QPointer<ChartFullScreenHost> m_fullScreen;
};
