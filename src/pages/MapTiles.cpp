/*
 * Loads offline map tiles on a worker thread and caches them for the object's own thread. open
 * probes an MBTiles database or a z/x/y folder for its levels, bounds and attribution, then bumps
 * m_generation and resets the worker's kind, path and queue under m_mutex. request replaces the
 * worker's queue with the tiles that are neither cached nor known missing. run takes a tile, reads
 * and decodes it outside the lock, and posts it back; delivered drops stale generations and
 * otherwise fills m_cache or m_missing and emits tileLoaded. Fields under m_mutex are shared with
 * the worker, while the caches and open-source fields are used only on the object's thread.
 */
#include "MapTiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QVariant>
#include <algorithm>
#include <cmath>

using orv::map::Tile;

namespace {

// In folder mode these are tried in this order for each tile, and the first file that opens is
// used.
const char* const kImageExtensions[] = {"png", "jpg", "jpeg", "webp"};

/// Numeric entries of a folder (levels, columns, rows), ascending.
std::vector<int> numericEntries(const QString& dir, QDir::Filters filter) {
  // completeBaseName strips the extension, so the file 12.png gives 12. Names that are not
  // non-negative integers are skipped, and 12.png beside 12.jpg collapses to one entry.
  std::vector<int> out;
  const QStringList names = QDir(dir).entryList(filter | QDir::NoDotAndDotDot);
  for (const QString& n : names) {
    bool ok = false;
    const int v = QFileInfo(n).completeBaseName().toInt(&ok);
    if (ok && v >= 0) out.push_back(v);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

MapTiles::Bounds boundsOfTiles(int z, int x0, int x1, int y0, int y1) {
  // y0/y1 counted from the north.
  MapTiles::Bounds b;
  const orv::map::LatLon nw = orv::map::tileCorner({z, x0, y0});
  // The south-east corner is the north-west corner of the tile past x1, y1, so the last tile is
  // covered whole. For z = 1 with x and y from 0 to 1, the corners are tiles (1,0,0) and (1,2,2),
  // which is the whole world.
  const orv::map::LatLon se = orv::map::tileCorner({z, x1 + 1, y1 + 1});
  b.valid = true;
  b.west = nw.lon;
  b.north = nw.lat;
  b.east = se.lon;
  b.south = se.lat;
  return b;
}

}  // namespace

MapTiles::MapTiles(QObject* parent) : QObject(parent) {
  setCacheLimit(kDefaultCacheBytes);
  // The worker runs for the object's whole life, waiting on m_wake whenever its queue is empty.
  m_thread = QThread::create([this] { run(); });
  m_thread->setObjectName("map_tiles");
  m_thread->start(QThread::LowPriority);
}

MapTiles::~MapTiles() {
  {
    std::lock_guard<std::mutex> lk(m_mutex);
    m_stop = true;
    m_queue.clear();
  }
  m_wake.notify_all();
  m_thread->wait();
  delete m_thread;
}

quint64 MapTiles::key(const Tile& t) {
  // z takes bits 58 and up, x bits 29–57 and y bits 0–28. For example, z = 1, x = 1, y = 1 gives
  // 2^58 + 2^29 + 1.
  return (quint64(t.z) << 58) | (quint64(uint32_t(t.x)) << 29) | quint64(uint32_t(t.y));
}

bool MapTiles::open(Kind kind, const QString& path, QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (kind == Kind::None) {
    close();
    return true;
  }
  // Levels, bounds and attribution are gathered in locals, so a failed open returns before
  // anything is assigned and the previous source stays in use.
  std::vector<int> levels;
  Bounds bounds;
  QString attribution;
  const QFileInfo info(path);
  if (kind == Kind::MbTiles) {
    if (!info.isFile() || !info.isReadable())
      return fail(QStringLiteral("找不到或无法读取文件“%1”").arg(path));
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
      return fail(QStringLiteral("缺少Qt的SQLite驱动，无法读取MBTiles"));
    // The probe uses its own uniquely named connection, apart from the worker's. The handle is
    // scoped in braces so that no QSqlDatabase refers to it when removeDatabase runs.
    const QString conn = QStringLiteral("orv_map_probe_") + QUuid::createUuid().toString();
    QString why;
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
      db.setDatabaseName(path);
      db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
      if (!db.open()) {
        why = QStringLiteral("无法打开“%1”：%2").arg(path, db.lastError().text());
      } else {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT DISTINCT zoom_level FROM tiles ORDER BY zoom_level"))) {
          why = QStringLiteral("“%1”不是MBTiles文件（没有可读的tiles表）").arg(path);
        } else {
          while (q.next()) {
            const int z = q.value(0).toInt();
            if (z >= 0 && z <= orv::map::kMaxZoom) levels.push_back(z);
          }
          if (q.exec(QStringLiteral("SELECT name, value FROM metadata"))) {
            while (q.next()) {
              const QString name = q.value(0).toString().trimmed().toLower();
              const QString value = q.value(1).toString();
              if (name == QLatin1String("attribution")) attribution = value;
              // MBTiles writes bounds as four comma-separated numbers. They are accepted only when
              // all four parse and the first is below the third and the second below the fourth.
              if (name == QLatin1String("bounds")) {
                const QStringList parts = value.split(',');
                bool ok = parts.size() == 4;
                double v[4] = {};
                for (int i = 0; ok && i < 4; ++i) v[i] = parts[i].trimmed().toDouble(&ok);
                if (ok && v[0] < v[2] && v[1] < v[3]) bounds = {true, v[0], v[1], v[2], v[3]};
              }
            }
          }
          // Without usable metadata bounds, the bounds come from the tile range at the lowest
          // level, which is first in the ascending list.
          if (!bounds.valid && !levels.empty()) {
            q.prepare(QStringLiteral(
                "SELECT MIN(tile_column), MAX(tile_column), MIN(tile_row), MAX(tile_row) "
                "FROM tiles WHERE zoom_level = ?"));
            q.addBindValue(levels.front());
            if (q.exec() && q.next()) {
              const int z = levels.front();
              // Rows are counted from the south: the largest row is the northernmost.
              bounds = boundsOfTiles(z, q.value(0).toInt(), q.value(1).toInt(),
                                     orv::map::tmsRow(z, q.value(3).toInt()),
                                     orv::map::tmsRow(z, q.value(2).toInt()));
            }
          }
        }
      }
    }
    QSqlDatabase::removeDatabase(conn);
    if (!why.isEmpty()) return fail(why);
  } else {
    if (!info.isDir()) return fail(QStringLiteral("找不到文件夹“%1”").arg(path));
    // Levels above kMaxZoom and level folders without column folders are skipped. The first level
    // kept takes its bounds from the smallest and largest row file over all its columns; if it has
    // no tile files at all, it is left out and the next level is tried.
    for (int z : numericEntries(path, QDir::Dirs)) {
      if (z > orv::map::kMaxZoom) continue;
      const std::vector<int> xs = numericEntries(path + '/' + QString::number(z), QDir::Dirs);
      if (xs.empty()) continue;
      if (levels.empty()) {
        int y0 = INT32_MAX, y1 = -1;
        for (int x : xs) {
          const std::vector<int> ys =
              numericEntries(path + QStringLiteral("/%1/%2").arg(z).arg(x), QDir::Files);
          if (ys.empty()) continue;
          y0 = std::min(y0, ys.front());
          y1 = std::max(y1, ys.back());
        }
        if (y1 < 0) continue;
        bounds = boundsOfTiles(z, xs.front(), xs.back(), y0, y1);
      }
      levels.push_back(z);
    }
    // The credit, if present, comes from attribution.txt and is cut to its first 400 bytes.
    QFile credit(path + QStringLiteral("/attribution.txt"));
    if (credit.open(QIODevice::ReadOnly))
      attribution = QString::fromUtf8(credit.read(400)).trimmed();
  }
  if (levels.empty()) return fail(QStringLiteral("“%1”中没有地图瓦片").arg(path));

  {
    // Switching the worker's source under the lock together with a new generation means that a
    // tile loaded for the old source is dropped on delivery, and the worker reopens its database
    // at its next tile.
    std::lock_guard<std::mutex> lk(m_mutex);
    ++m_generation;
    m_workKind = kind;
    m_workPath = path;
    m_queue.clear();
  }
  m_kind = kind;
  m_path = path;
  m_levels = levels;
  m_bounds = bounds;
  m_attribution = attribution;
  m_cache.clear();
  m_missing.clear();
  emit tileLoaded();
  return true;
}

void MapTiles::close() {
  {
    std::lock_guard<std::mutex> lk(m_mutex);
    ++m_generation;
    m_workKind = Kind::None;
    m_workPath.clear();
    m_queue.clear();
  }
  m_kind = Kind::None;
  m_path.clear();
  m_levels.clear();
  m_bounds = {};
  m_attribution.clear();
  m_cache.clear();
  m_missing.clear();
  emit tileLoaded();
}

// Returns −1 without levels. With levels {10, 14}, zoom 12 is a tie and gives 10, because only a
// strictly closer level replaces the earlier and coarser one; zoom 12.6 rounds to 13 and gives 14.
int MapTiles::levelFor(double zoom) const {
  if (m_levels.empty()) return -1;
  const int want = int(std::lround(zoom));
  int best = m_levels.front();
  for (int z : m_levels) {
    // Ties go to the coarser level: fewer tiles, drawn a little larger.
    if (std::abs(z - want) < std::abs(best - want)) best = z;
  }
  return best;
}

const QImage* MapTiles::cached(const Tile& t) const { return m_cache.object(key(t)); }

bool MapTiles::isMissing(const Tile& t) const { return m_missing.contains(key(t)); }

void MapTiles::request(const std::vector<Tile>& tiles) {
  // The new list replaces the whole queue, so tiles the view no longer wants are dropped. The tile
  // already being loaded is removed from it so it is not read twice.
  if (m_kind == Kind::None) return;
  std::deque<Tile> q;
  for (const Tile& t : tiles) {
    const quint64 k = key(t);
    if (!m_cache.contains(k) && !m_missing.contains(k)) q.push_back(t);
  }
  {
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_loading != ~0ull) {
      q.erase(
          std::remove_if(q.begin(), q.end(), [&](const Tile& t) { return key(t) == m_loading; }),
          q.end());
    }
    m_queue.swap(q);
  }
  m_wake.notify_one();
}

void MapTiles::setCacheLimit(qint64 bytes) {
  // Cache costs are counted in KiB, with a 1 KiB floor. delivered uses the same unit when it
  // inserts.
  m_cache.setMaxCost(int(std::max<qint64>(1024, bytes) / 1024));
}

bool MapTiles::idle() const {
  std::lock_guard<std::mutex> lk(m_mutex);
  // Images that are already posted but not yet delivered do not count as work here.
  return m_queue.empty() && m_loading == ~0ull;
}

void MapTiles::delivered(quint64 generation, quint64 k, const QImage& image) {
  // A null image, from no data or an undecodable file, marks the tile missing. request then skips
  // it until the next open or close clears m_missing.
  if (generation != m_generation) return;
  ++m_loadsDone;
  if (image.isNull()) {
    m_missing.insert(k, new char(1));
  } else {
    m_cache.insert(k, new QImage(image), int(std::max<qint64>(1, image.sizeInBytes() / 1024)));
  }
  emit tileLoaded();
}

// The worker keeps its own connection and reopens it whenever the generation it reads differs from
// the one it opened for. Each tile's source is read under the lock, and loading runs without it.
void MapTiles::run() {
  const QString conn = QStringLiteral("orv_map_tiles_") + QUuid::createUuid().toString();
  QSqlDatabase db;
  QSqlQuery* query = nullptr;
  quint64 openGeneration = ~0ull;
  std::unique_lock<std::mutex> lk(m_mutex);
  while (true) {
    m_wake.wait(lk, [this] { return m_stop || !m_queue.empty(); });
    if (m_stop) break;
    const Tile t = m_queue.front();
    m_queue.pop_front();
    const quint64 generation = m_generation;
    const Kind kind = m_workKind;
    const QString path = m_workPath;
    // m_loading lets request leave out the tile in flight and makes idle report work until the
    // load ends.
    m_loading = key(t);
    lk.unlock();

    if (generation != openGeneration) {
      delete query;
      query = nullptr;
      if (db.isValid()) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(conn);
      }
      if (kind == Kind::MbTiles) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
          query = new QSqlQuery(db);
          query->prepare(
              QStringLiteral("SELECT tile_data FROM tiles WHERE zoom_level = ? AND "
                             "tile_column = ? AND tile_row = ?"));
        }
      }
      openGeneration = generation;
    }
    QByteArray data;
    if (kind == Kind::MbTiles && query) {
      query->bindValue(0, t.z);
      query->bindValue(1, t.x);
      // MBTiles rows count from the south, so the view's row is converted with tmsRow.
      query->bindValue(2, orv::map::tmsRow(t.z, t.y));
      if (query->exec() && query->next()) data = query->value(0).toByteArray();
      query->finish();
    } else if (kind == Kind::Folder) {
      for (const char* ext : kImageExtensions) {
        QFile f(path + QStringLiteral("/%1/%2/%3.").arg(t.z).arg(t.x).arg(t.y) +
                QLatin1String(ext));
        if (f.open(QIODevice::ReadOnly)) {
          data = f.readAll();
          break;
        }
      }
    }
    QImage image;
    // Decoding and conversion to premultiplied ARGB32 happen here, off the object's thread.
    if (!data.isEmpty() && image.loadFromData(data))
      image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const quint64 k = key(t);
    // The image is posted in the lambda's capture together with the generation it was loaded for.
    // delivered checks that generation on the object's thread.
    QMetaObject::invokeMethod(
        this, [this, generation, k, image] { delivered(generation, k, image); },
        Qt::QueuedConnection);
    lk.lock();
    m_loading = ~0ull;
  }
  lk.unlock();
  // The worker's query and connection are released on its own thread before it ends.
  delete query;
  if (db.isValid()) {
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(conn);
  }
}
