// The map page on its own: offline tiles from an MBTiles file and a tile folder (made here),
// drawing, the track and its panel, following, export and the page's settings file.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <QUuid>
#include <QVariant>

#include "FakeHost.h"
#include "IniFile.h"
#include "MapPage.h"
#include "MapTiles.h"
#include "MapView.h"
#include "UiMessages.h"

namespace {

using orv::map::Tile;

/// Every tile of the fixtures is one colour that names it.
QColor colourOf(int z, int x, int y) { return QColor(20 + 50 * x, 20 + 50 * y, 60 * z); }

QByteArray png(QColor c) {
  QImage img(256, 256, QImage::Format_RGB32);
  img.fill(c);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

/// The fixtures leave out one tile, a hole in the pack.
const Tile kHole{2, 3, 0};

/// An MBTiles file with levels 1 and 2 of the whole world, rows counted from the south.
void makeMbTiles(const QString& path, bool withTilesTable = true) {
  const QString conn = QUuid::createUuid().toString();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", conn);
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("CREATE TABLE metadata (name text, value text)"));
    ASSERT_TRUE(q.exec("INSERT INTO metadata VALUES ('attribution', 'test tiles')"));
    if (withTilesTable) {
      ASSERT_TRUE(
          q.exec("CREATE TABLE tiles (zoom_level integer, tile_column integer, "
                 "tile_row integer, tile_data blob)"));
      q.prepare("INSERT INTO tiles VALUES (?, ?, ?, ?)");
      for (int z : {1, 2})
        for (int x = 0; x < (1 << z); ++x)
          for (int y = 0; y < (1 << z); ++y) {
            if (Tile{z, x, y} == kHole) continue;
            q.addBindValue(z);
            q.addBindValue(x);
            q.addBindValue((1 << z) - 1 - y);
            q.addBindValue(png(colourOf(z, x, y)));
            ASSERT_TRUE(q.exec());
          }
    }
  }
  QSqlDatabase::removeDatabase(conn);
}

/// The same tiles as z/x/y.png files.
void makeFolder(const QString& root) {
  for (int z : {1, 2})
    for (int x = 0; x < (1 << z); ++x)
      for (int y = 0; y < (1 << z); ++y) {
        if (Tile{z, x, y} == kHole) continue;
        const QString dir = QStringLiteral("%1/%2/%3").arg(root).arg(z).arg(x);
        QDir().mkpath(dir);
        QFile f(QStringLiteral("%1/%2.png").arg(dir).arg(y));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(png(colourOf(z, x, y)));
      }
}

class MapTilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    mbtiles = m_dir.filePath("world.mbtiles");
    folder = m_dir.filePath("tiles");
    makeMbTiles(mbtiles);
    makeFolder(folder);
    m_old = setMessageHandler([this](MessageKind, const QString& t) { messages << t; });
  }
  void TearDown() override { setMessageHandler(m_old); }
  static bool loadAll(MapTiles& tiles, const std::vector<Tile>& want) {
    tiles.request(want);
    return QTest::qWaitFor(
        [&] {
          for (const Tile& t : want)
            if (!tiles.cached(t) && !tiles.isMissing(t)) return false;
          return true;
        },
        5000);
  }
  QTemporaryDir m_dir;
  QString mbtiles, folder;
  QStringList messages;
  MessageHandler m_old;
};

TEST_F(MapTilesTest, BothLayoutsGiveEveryTileByItsRowFromTheNorth) {
  for (auto [kind, path] :
       {std::pair{MapTiles::Kind::MbTiles, mbtiles}, std::pair{MapTiles::Kind::Folder, folder}}) {
    SCOPED_TRACE(path.toStdString());
    MapTiles tiles;
    QString error;
    ASSERT_TRUE(tiles.open(kind, path, &error)) << error.toStdString();
    EXPECT_EQ(tiles.levels(), (std::vector<int>{1, 2}));
    ASSERT_TRUE(tiles.bounds().valid);
    EXPECT_NEAR(tiles.bounds().west, -180, 1e-9);
    EXPECT_NEAR(tiles.bounds().east, 180, 1e-9);
    EXPECT_NEAR(tiles.bounds().north, orv::map::kMaxLatitude, 1e-6);
    std::vector<Tile> all;
    for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 4; ++y) all.push_back({2, x, y});
    ASSERT_TRUE(loadAll(tiles, all));
    for (const Tile& t : all) {
      SCOPED_TRACE(testing::Message() << t.x << "/" << t.y);
      if (t == kHole) {
        EXPECT_TRUE(tiles.isMissing(t));
        continue;
      }
      ASSERT_NE(tiles.cached(t), nullptr);
      EXPECT_EQ(tiles.cached(t)->pixelColor(128, 128), colourOf(2, t.x, t.y));
    }
    // Levels the source lacks map to the nearest it has (ties to the coarser one).
    EXPECT_EQ(tiles.levelFor(0), 1);
    EXPECT_EQ(tiles.levelFor(1.4), 1);
    EXPECT_EQ(tiles.levelFor(1.6), 2);
    EXPECT_EQ(tiles.levelFor(9), 2);
  }
}

TEST_F(MapTilesTest, ABadSourceSaysWhyAndKeepsTheOneBefore) {
  const QString text = m_dir.filePath("notes.mbtiles");
  QFile f(text);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("this is no database, only some text\n");
  f.close();
  const QString noTiles = m_dir.filePath("empty.mbtiles");
  makeMbTiles(noTiles, false);
  QDir().mkpath(m_dir.filePath("empty_folder/7"));
  QDir().mkpath(m_dir.filePath("other_folder/abc/1"));
  struct Case {
    MapTiles::Kind kind;
    QString path;
  } cases[] = {
      {MapTiles::Kind::MbTiles, m_dir.filePath("missing.mbtiles")},
      {MapTiles::Kind::MbTiles, text},
      {MapTiles::Kind::MbTiles, noTiles},
      {MapTiles::Kind::MbTiles, folder},
      {MapTiles::Kind::Folder, m_dir.filePath("empty_folder")},
      {MapTiles::Kind::Folder, m_dir.filePath("other_folder")},
      {MapTiles::Kind::Folder, mbtiles},
  };
  MapTiles tiles;
  QString error;
  ASSERT_TRUE(tiles.open(MapTiles::Kind::Folder, folder, &error));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    error.clear();
    EXPECT_FALSE(tiles.open(c.kind, c.path, &error));
    EXPECT_TRUE(error.contains(c.path)) << error.toStdString();
    EXPECT_EQ(tiles.kind(), MapTiles::Kind::Folder);
    EXPECT_EQ(tiles.path(), folder);
  }
  ASSERT_TRUE(loadAll(tiles, {{1, 0, 0}}));
  EXPECT_EQ(tiles.cached({1, 0, 0})->pixelColor(0, 0), colourOf(1, 0, 0));
}

TEST_F(MapTilesTest, CacheStaysWithinItsBound) {
  MapTiles tiles;
  QString error;
  ASSERT_TRUE(tiles.open(MapTiles::Kind::MbTiles, mbtiles, &error));
  tiles.setCacheLimit(3 * 256 * 1024);  // three tiles
  for (int round = 0; round < 2; ++round)
    for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 4; ++y) {
        ASSERT_TRUE(loadAll(tiles, {{2, x, y}}));
        EXPECT_LE(tiles.cacheBytes(), tiles.cacheLimit());
      }
  EXPECT_GT(tiles.cacheBytes(), 0);
}

class MapPageTest : public MapTilesTest {
 protected:
  void SetUp() override {
    MapTilesTest::SetUp();
    page = std::make_unique<MapPage>(host);
    page->resize(800, 560);
    page->setFileChooser([this](int kind) { return chosen.value(kind); });
  }
  void TearDown() override {
    page.reset();
    MapTilesTest::TearDown();
  }
  /// A GPS frame as the parser leaves it: the telemetry filled, then the frame handed on.
  void fix(double lat, double lon, uint32_t sta, int64_t timeUs, float yaw = 0) {
    auto& t = host.state().tele;
    t.Gps_Data.Latitude = lat;
    t.Gps_Data.Longitude = lon;
    t.Gps_Data.Sta = sta;
    t.Gps_Data.Alt = 50;
    t.Gps_Data.Svn = 11;
    t.Gps_Data.Spd = 4.25;
    t.ANGLE_Z = yaw;
    uint8_t frame[27] = {0xAA, 0xAA, 0x04, 22};
    page->checkedFrame(frame, sizeof frame, timeUs);
  }
  /// The colour the view shows at a place once its tiles are in.
  QColor shownAt(QPointF at, QColor want) {
    QColor got;
    (void)QTest::qWaitFor(
        [&] {
          got = page->pnl_map_view->grab().toImage().pixelColor(at.toPoint());
          return got == want;
        },
        5000);
    return got;
  }
  FakeHost host;
  std::unique_ptr<MapPage> page;
  QMap<int, QString> chosen;
};

TEST_F(MapPageTest, ViewDrawsTheNearestLevelScaledAndFillsHolesFromTheLevelAbove) {
  page->show();
  ASSERT_TRUE(page->setSource(MapPage::SourceMbTiles, mbtiles));
  MapView* v = page->pnl_map_view;
  const QPointF mid(v->width() / 2.0, v->height() / 2.0);
  struct Case {
    Tile in;       // the view centres on the middle of this tile
    double zoom;   // at this zoom
    QColor shown;  // and shows this colour there
  } cases[] = {
      {{2, 1, 2}, 2, colourOf(2, 1, 2)},
      {{2, 1, 2}, 6, colourOf(2, 1, 2)},  // level 2 enlarged 16 times
      {{2, 2, 1}, 1, colourOf(1, 1, 0)},  // level 1 as it is
      {{2, 3, 0}, 2, colourOf(1, 1, 0)},  // the hole: its quarter of the tile above
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.x << "/" << c.in.y << " at " << c.zoom);
    v->setView({(c.in.x + 0.5) / 4, (c.in.y + 0.5) / 4}, c.zoom);
    EXPECT_EQ(shownAt(mid, c.shown), c.shown);
  }
  // The credit of the source is on the page.
  EXPECT_EQ(page->tiles().attribution(), "test tiles");
}

TEST_F(MapPageTest, TrackHomePanelAndClear) {
  // Only fixes are points; the first 3-D fix is home.
  fix(22.5431, 113.9431, 0, 1000);
  fix(22.5431, 113.9431, 2, 2000);
  fix(22.5431, 113.9431, 3, 3000);
  for (int i = 1; i <= 10; ++i) fix(22.5431 + i * 0.0001, 113.9431, 3, 3000 + i * 200000, 90);
  ASSERT_EQ(page->track().points().size(), 12u);
  ASSERT_TRUE(page->track().hasHome());
  EXPECT_DOUBLE_EQ(page->track().home().lat, 22.5431);
  EXPECT_EQ(page->track().points().back().timeUs, 3000 + 10 * 200000);

  page->show();  // the refresh runs while the page shows
  EXPECT_TRUE(page->tmr_map.isActive());
  const QString panel = page->lbl_map_info->text();
  EXPECT_TRUE(panel.contains(QStringLiteral("定位：3D-FIX　卫星：11"))) << panel.toStdString();
  // 0.001° of latitude north of home: home lies 111.2 m due south.
  EXPECT_TRUE(panel.contains(QStringLiteral("距家：111.2 m　方位：180°（南）")))
      << panel.toStdString();
  EXPECT_TRUE(panel.contains(QStringLiteral("地速：4.3 m/s"))) << panel.toStdString();
  EXPECT_TRUE(panel.contains(QStringLiteral("高度：50.0 m（GPS）"))) << panel.toStdString();
  QPointF arrow;
  EXPECT_TRUE(page->pnl_map_view->craftOnScreen(&arrow));
  page->hide();
  EXPECT_FALSE(page->tmr_map.isActive());

  // The user's home is where the craft is now; clearing keeps it.
  QTest::mouseClick(page->btn_map_home, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(page->track().home().lat, 22.5441);
  QTest::mouseClick(page->btn_map_clear, Qt::LeftButton);
  EXPECT_TRUE(page->track().empty());
  EXPECT_TRUE(page->track().hasHome());
  // A new link: the next 3-D fix is home again.
  page->linkOpened();
  fix(-33.0, 151.0, 3, 5000000);
  EXPECT_DOUBLE_EQ(page->track().home().lat, -33.0);
}

TEST_F(MapPageTest, FollowKeepsTheArrowInViewAndTheUserEndsIt) {
  page->show();
  MapView* v = page->pnl_map_view;
  ASSERT_TRUE(page->btn_map_follow->isChecked());
  // A kilometre a step, far beyond the page at street level.
  for (int i = 0; i < 20; ++i) {
    fix(47.0 + i * 0.009, 8.0 + i * 0.009, 3, i + 1);
    page->tmr_mapTimer();
    ASSERT_TRUE(v->craftOnScreen()) << i;
  }
  // Dragging moves the map by the mouse's way and ends following.
  const orv::map::World before = v->center();
  const double zoom = v->zoom();
  QTest::mousePress(v, Qt::LeftButton, {}, QPoint(300, 200));
  QMouseEvent move(QEvent::MouseMove, QPointF(340, 170), v->mapToGlobal(QPointF(340, 170)),
                   Qt::LeftButton, Qt::LeftButton, {});
  QApplication::sendEvent(v, &move);
  QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(340, 170));
  EXPECT_FALSE(page->btn_map_follow->isChecked());
  const double ppw = 256 * std::exp2(zoom);
  EXPECT_NEAR(v->center().x, before.x - 40 / ppw, 1e-12);
  EXPECT_NEAR(v->center().y, before.y + 30 / ppw, 1e-12);
  for (int i = 20; i < 40; ++i) fix(47.0 + i * 0.009, 8.0 + i * 0.009, 3, i + 1);
  page->tmr_mapTimer();
  EXPECT_FALSE(v->craftOnScreen());  // not following: the craft has flown off the page

  // The wheel zooms about the cursor: the place under it stays under it.
  const QPointF cursor(120, 90);
  const orv::map::World under = v->toWorld(cursor);
  QWheelEvent wheel(cursor, v->mapToGlobal(cursor), {}, QPoint(0, 240), Qt::NoButton, {},
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(v, &wheel);
  EXPECT_DOUBLE_EQ(v->zoom(), zoom + 1);
  EXPECT_NEAR(v->toWorld(cursor).x, under.x, 1e-12);
  EXPECT_NEAR(v->toWorld(cursor).y, under.y, 1e-12);

  // "全部" shows the whole track and home; "跟随" brings the craft back.
  QTest::mouseClick(page->btn_map_fit, Qt::LeftButton);
  const QRectF r = v->rect();
  for (const auto& p : page->track().points())
    EXPECT_TRUE(r.contains(v->toScreen(orv::map::project({p.lat, p.lon}))));
  QTest::mouseClick(page->btn_map_follow, Qt::LeftButton);
  for (int i = 40; i < 140; ++i) fix(47.0 + i * 0.009, 8.0 + i * 0.009, 3, i + 1);
  page->tmr_mapTimer();
  EXPECT_TRUE(v->craftOnScreen());
}

TEST_F(MapPageTest, AcrossTheAntimeridianTheTrackStaysOneLine) {
  page->show();
  MapView* v = page->pnl_map_view;
  for (int i = 0; i < 10; ++i) fix(-17.7, 179.9996 + i * 0.0001, 3, i + 1);  // east over 180°
  page->tmr_mapTimer();
  QTest::mouseClick(page->btn_map_fit, Qt::LeftButton);
  EXPECT_GT(v->zoom(), 15);  // a hundred metres, not the whole world
  v->grab();
  EXPECT_GE(v->drawnPoints(), 2);  // and the line between the two sides is drawn
}

TEST_F(MapPageTest, ExportWritesGpxOrKmlAndABadPlaceLosesNothing) {
  page->btn_map_exportClick();  // an empty track: said, nothing asked
  EXPECT_EQ(messages.size(), 1);
  for (int i = 0; i < 25; ++i) fix(22.5 + i * 1e-5, 113.9, 3, 1714552200000000 + i * 200000);
  for (const char* name : {"flight.gpx", "flight.kml"}) {
    chosen[-1] = m_dir.filePath(name);
    QTest::mouseClick(page->btn_map_export, Qt::LeftButton);
    QFile f(chosen[-1]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_EQ(text.count(
                  QString::fromLatin1(QByteArray(name).endsWith("kml") ? "<gx:coord>" : "<trkpt ")),
              25)
        << name;
    EXPECT_TRUE(text.contains("2024-05-01T08:30:04.800Z")) << name;
    EXPECT_TRUE(text.contains("GPS altitude")) << name;
  }
  chosen[-1] = m_dir.filePath("no/such/folder/flight.gpx");
  messages.clear();
  QTest::mouseClick(page->btn_map_export, Qt::LeftButton);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("no/such/folder")) << messages[0].toStdString();
  EXPECT_EQ(page->track().points().size(), 25u);
}

TEST_F(MapPageTest, SourceChoiceIsSavedInItsOwnFileAndReadBack) {
  chosen[MapPage::SourceFolder] = folder;
  page->cbb_map_sourceChange(MapPage::SourceFolder);
  EXPECT_EQ(page->tiles().kind(), MapTiles::Kind::Folder);
  EXPECT_TRUE(page->lbl_map_source->text().contains(QDir::toNativeSeparators(folder)));
  // A chooser that is cancelled, and a file that is no map, leave the source as it was.
  page->cbb_map_source->setCurrentIndex(MapPage::SourceMbTiles);
  page->cbb_map_sourceChange(MapPage::SourceMbTiles);
  EXPECT_EQ(page->cbb_map_source->currentIndex(), MapPage::SourceFolder);
  chosen[MapPage::SourceMbTiles] = m_dir.filePath("nothing.mbtiles");
  page->cbb_map_sourceChange(MapPage::SourceMbTiles);
  EXPECT_EQ(page->tiles().kind(), MapTiles::Kind::Folder);
  EXPECT_EQ(messages.size(), 1);

  orv::IniFile ini(QFile::encodeName(page->settingsFile()).toStdString());
  EXPECT_EQ(ini.readInteger("MAP", "Source", -1), MapPage::SourceFolder);
  EXPECT_EQ(QString::fromStdString(ini.readString("MAP", "Path", "")), folder);
  page->pnl_map_view->setView(orv::map::project({-33.86, 151.2}), 12.5);
  bool canClose = true;
  page->FormCloseQuery(nullptr, canClose);
  {
    MapPage again(host);
    EXPECT_EQ(again.tiles().kind(), MapTiles::Kind::Folder);
    EXPECT_EQ(again.cbb_map_source->currentIndex(), MapPage::SourceFolder);
    EXPECT_DOUBLE_EQ(again.pnl_map_view->zoom(), 12.5);
    EXPECT_NEAR(orv::map::unproject(again.pnl_map_view->center()).lat, -33.86, 1e-7);
  }
  // The folder gone (a card taken out): the next start shows the grid.
  QDir(folder).removeRecursively();
  {
    MapPage again(host);
    EXPECT_EQ(again.tiles().kind(), MapTiles::Kind::None);
  }
  // Nothing but the page's own file is written; a file that cannot be written says so.
  EXPECT_EQ(QDir(host.dataDir()).entryList(QDir::Files), QStringList{"MAPSET.INI"});
  QFile::remove(page->settingsFile());
  QDir().mkpath(page->settingsFile());
  EXPECT_FALSE(page->saveSettings());
}

}  // namespace
