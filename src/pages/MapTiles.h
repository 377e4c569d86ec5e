#pragma once
#include <QCache>
#include <QImage>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "MapMath.h"

class QThread;

/// Offline map tiles: an MBTiles file (SQLite, rows counted from the south) or a folder in the
/// z/x/y.png layout. Tiles are read and decoded on a worker thread and kept in a cache bounded
/// by memory; the view asks for what it shows and repaints when tileLoaded() arrives.
class MapTiles : public QObject {
  Q_OBJECT
 public:
  enum class Kind { None, MbTiles, Folder };
  struct Bounds {
    bool valid = false;
    double west = 0, south = 0, east = 0, north = 0;
  };
  static constexpr qint64 kDefaultCacheBytes = 64ll << 20;

  explicit MapTiles(QObject* parent = nullptr);
  ~MapTiles() override;

  /// Opens a source after a quick look that it holds tiles (levels, bounds, attribution).
  /// False with the reason in *error; the previous source then stays.
  bool open(Kind kind, const QString& path, QString* error);
  /// Back to no source: the view draws its grid.
  void close();

  Kind kind() const { return m_kind; }
  QString path() const { return m_path; }
  /// Zoom levels that hold tiles, ascending.
  const std::vector<int>& levels() const { return m_levels; }
  Bounds bounds() const { return m_bounds; }
  QString attribution() const { return m_attribution; }
  /// The level whose tiles a view at `zoom` draws: the nearest level the source has.
  int levelFor(double zoom) const;

  /// The tile if it is in the cache (no load is started).
  const QImage* cached(const orv::map::Tile& t) const;
  /// True once the source has been found not to hold the tile.
  bool isMissing(const orv::map::Tile& t) const;
  /// Replaces the queue of tiles to load (first first); cached and missing tiles are skipped.
  void request(const std::vector<orv::map::Tile>& tiles);

  qint64 cacheBytes() const { return qint64(m_cache.totalCost()) * 1024; }
  qint64 cacheLimit() const { return qint64(m_cache.maxCost()) * 1024; }
  void setCacheLimit(qint64 bytes);
  /// Tiles read so far (found or not): tests and benchmarks watch the worker with it.
  quint64 loadsDone() const { return m_loadsDone; }
  bool idle() const;

 signals:
  void tileLoaded();

 private:
  static quint64 key(const orv::map::Tile& t);
  void run();
  void delivered(quint64 generation, quint64 k, const QImage& image);

  Kind m_kind = Kind::None;
  QString m_path;
  std::vector<int> m_levels;
  Bounds m_bounds;
  QString m_attribution;
  QCache<quint64, QImage> m_cache;  // cost in KiB
  QCache<quint64, char> m_missing{200000};
  quint64 m_loadsDone = 0;

  // Shared with the worker, under m_mutex.
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<orv::map::Tile> m_queue;
  quint64 m_generation = 0;  // grows with every source change
  Kind m_workKind = Kind::None;
  QString m_workPath;
  quint64 m_loading = ~0ull;
  bool m_stop = false;
  QThread* m_thread = nullptr;
};
