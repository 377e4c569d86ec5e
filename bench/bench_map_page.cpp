// The "地图" page: a track of 100,000 fixes redrawn on a 1200 × 700 view (goal < 5 ms per
// paint), fitted whole and followed close in, against drawing every point as it comes; and the
// tile cache while the view pans over a large tile folder (it must stay within its bound).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>

#include "FakeHost.h"
#include "MapPage.h"
#include "MapTiles.h"
#include "MapView.h"
#include "support/GuiBenchMain.h"

namespace {

constexpr int kFixes = 100000;

/// Five hours at 5 Hz over a few kilometres: loops of a figure eight that wander.
void fly(MapPage& page, FakeHost& host) {
  auto& t = host.state().tele;
  uint8_t frame[27] = {0xAA, 0xAA, 0x04, 22};
  for (int i = 0; i < kFixes; ++i) {
    const double th = i * 0.01;
    t.Gps_Data.Latitude = 22.5431 + 0.0009 * std::cos(th) / (1 + std::sin(th) * std::sin(th)) +
                          0.01 * std::sin(i * 1e-4);
    t.Gps_Data.Longitude = 113.9431 + 0.0009 * std::sin(th) * std::cos(th) + 0.01 * i / kFixes;
    t.Gps_Data.Sta = 3;
    page.checkedFrame(frame, sizeof frame, 1714552200000000 + int64_t(i) * 200000);
  }
}

/// Arg 0: the whole track fitted on the page; 1: close in on the craft (street level).
void redraw(benchmark::State& state) {
  FakeHost host;
  MapPage page(host);
  page.resize(1200, 740);
  MapView* v = page.pnl_map_view;
  v->resize(1200, 700);
  fly(page, host);
  page.tmr_mapTimer();
  if (state.range(0) == 0) {
    v->fitAll();
  } else {
    const auto& last = page.track().points().back();
    v->setView(orv::map::project({last.lat, last.lon}), 18);
  }
  QImage target(v->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    v->render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
  state.counters["fixes"] = double(page.track().points().size());
  state.counters["points_drawn"] = v->drawnPoints();
  state.SetLabel(state.range(0) == 0 ? "whole track, 1200 x 700" : "zoom 18, 1200 x 700");
}

/// The same 100,000 points as one polyline, every point as it comes (what the view avoids).
void naivePolyline(benchmark::State& state) {
  std::vector<QPointF> pts;
  for (int i = 0; i < kFixes; ++i) {
    const double th = i * 0.01;
    pts.emplace_back(600 + 500 * std::cos(th) / (1 + std::sin(th) * std::sin(th)) + i * 1e-3,
                     350 + 300 * std::sin(th) * std::cos(th));
  }
  QImage target(1200, 700, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(target.rect(), Qt::white);
    p.setPen(QPen(Qt::red, 2.5));
    p.drawPolyline(pts.data(), int(pts.size()));
  }
  state.SetLabel("100,000 points, antialiased, no thinning");
}

/// A tile folder of level 14: 48 × 48 tiles, each its own colour.
QString makeTileFolder(const QString& root, int* x0, int* y0) {
  const orv::map::Tile c = orv::map::tileAt({22.5431, 113.9431}, 14);
  *x0 = c.x - 24;
  *y0 = c.y - 24;
  for (int dx = 0; dx < 48; ++dx) {
    const QString dir = QStringLiteral("%1/14/%2").arg(root).arg(*x0 + dx);
    QDir().mkpath(dir);
    for (int dy = 0; dy < 48; ++dy) {
      QImage img(256, 256, QImage::Format_RGB32);
      img.fill(QColor(dx * 5, dy * 5, 128));
      img.save(QStringLiteral("%1/%2.png").arg(dir).arg(*y0 + dy), "PNG");
    }
  }
  return root;
}

/// Pans across the folder at zoom 14 in steps of 300 pixels, each step waiting until the
/// visible tiles are in; reports the largest cache size seen against the bound.
void tileCachePanning(benchmark::State& state) {
  QTemporaryDir dir;
  int x0 = 0, y0 = 0;
  const QString root = makeTileFolder(dir.path() + "/tiles", &x0, &y0);
  const qint64 limit = state.range(0) << 20;
  qint64 most = 0;
  quint64 loads = 0;
  int steps = 0;
  for (auto _ : state) {
    FakeHost host;
    MapPage page(host);
    page.resize(1200, 740);
    MapView* v = page.pnl_map_view;
    v->resize(1200, 700);
    QString error;
    if (!page.tiles().open(MapTiles::Kind::Folder, root, &error)) {
      state.SkipWithError(error.toUtf8().constData());
      return;
    }
    page.tiles().setCacheLimit(limit);
    QImage target(v->size(), QImage::Format_ARGB32_Premultiplied);
    const double n = 1 << 14;
    for (double row = y0 + 2; row < y0 + 46; row += 700.0 / 256) {
      for (double col = x0 + 3; col < x0 + 45; col += 300.0 / 256) {
        v->setView({col / n, row / n}, 14);
        v->render(&target);
        while (!page.tiles().idle()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        most = std::max(most, page.tiles().cacheBytes());
        ++steps;
      }
    }
    loads += page.tiles().loadsDone();
  }
  state.counters["limit_MiB"] = double(limit) / (1 << 20);
  state.counters["max_cache_MiB"] = double(most) / (1 << 20);
  state.counters["within_bound"] = most <= limit ? 1 : 0;
  state.counters["tiles_read"] = double(loads);
  state.counters["pan_steps"] = steps;
}

}  // namespace

BENCHMARK(redraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(naivePolyline)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(tileCachePanning)->Arg(8)->Arg(32)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  return runGuiBenchmarks(argc, argv);
}
