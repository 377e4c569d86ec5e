// The "飞控状态" page: one 50 ms refresh tick while the page is the active tab (goal < 2 ms)
// and while another tab is (goal < 0.05 ms), the tick with the painting it causes, and, where an
// OpenGL context can be made (run it under X with LIBGL_ALWAYS_SOFTWARE=1 for Mesa's software
// renderer), the 3-D scene's frame time at 1200 × 740 while it draws continuously.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <Qt3DCore/QEntity>
#include <Qt3DLogic/QFrameAction>
#include <Qt3DRender/QRenderSettings>
#include <cmath>
#include <ctime>

#include "FakeHost.h"
#include "InstrumentPage.h"
#include "InstrumentScene.h"
#include "SceneParts.h"
#include "support/GuiBenchMain.h"

namespace {

double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

/// Moves every value the page shows, as a streaming flight controller does.
void stir(orv::Telemetry& t, int i) {
  t.ANGLE_X = static_cast<float>(5 * std::sin(i * 0.05));
  t.ANGLE_Y = static_cast<float>(4 * std::cos(i * 0.04));
  t.ANGLE_Z = static_cast<float>((i * 3) % 360 - 180);
  t.FLY_ARMED = (i / 50) % 2 == 0;
  t.ALT_PRS = 52.3f + i % 10 * 0.01f;
  t.ALT_CSB = 1.5f + i % 7 * 0.01f;
  int32_t* rc[] = {&t.RC_THROT, &t.RC_YAW,  &t.RC_ROLL, &t.RC_PITCH, &t.RC_AUX1,
                   &t.RC_AUX2,  &t.RC_AUX3, &t.RC_AUX4, &t.RC_AUX5,  &t.RC_AUX6};
  for (int k = 0; k < 10; ++k) *rc[k] = 1000 + (i * 7 + k * 100) % 1001;
  int32_t* moto[] = {&t.MOTO_PWM_1, &t.MOTO_PWM_2, &t.MOTO_PWM_3, &t.MOTO_PWM_4};
  for (int k = 0; k < 4; ++k) *moto[k] = 500 + (i * 3 + k * 40) % 200;
  t.ACC_X = i % 50;
  t.ACC_Z = 4096 - i % 9;
  t.GYRO_Z = 98 + i % 5;
  t.MAG_X = 280 - i % 13;
  t.PLANE_VOTAGE = 12.4f - i * 1e-4f;
  t.PLANE_CURRENT = 9.5f + i % 3 * 0.1f;
  t.Gps_Data.Latitude = 22.5431 + i * 1e-7;
  t.Gps_Data.Longitude = 113.9431 + i * 1e-7;
  t.Gps_Data.Svn = 11 + i % 3;
  t.Gps_Data.Sta = 3;
}

void tick(benchmark::State& state) {
  const bool visible = state.range(0) != 0;
  const bool frozenScene = state.range(0) == 2;
  // 3: the tick and the painting it causes, both timed (what the program spends per tick).
  const bool withPainting = state.range(0) == 3;
  FakeHost host;
  host.activeCaption = visible ? QStringLiteral("飞控状态") : QStringLiteral("数据波形");
  InstrumentPage page(host);
  page.tim_ui.stop();
  page.resize(1200, 660);
  if (visible) page.show();
  QCoreApplication::processEvents();
  if (frozenScene) page.dxScene1->setRendering(false);
  int i = 0;
  for (auto _ : state) {
    stir(host.state().tele, ++i);
    page.tim_uiTimer();
    if (withPainting) {
      QCoreApplication::processEvents();
      continue;
    }
    // Painting happens between ticks, as in the program; it is not part of the tick.
    state.PauseTiming();
    if (visible && i % 8 == 0) QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.SetLabel(page.dxScene1->hasScene() ? "3-D scene" : "notice instead of the scene");
}

void frame(benchmark::State& state) {
  FakeHost host;
  host.activeCaption = QStringLiteral("飞控状态");
  InstrumentScene scene;
  scene.resize(1200, 740);
  scene.show();  // the scene is made at the first show
  scene.setRendering(true);
  if (!scene.hasScene()) {
    state.SkipWithError("no OpenGL context here (run under X with LIBGL_ALWAYS_SOFTWARE=1)");
    for (auto _ : state) {
    }
    return;
  }
  auto* counter = new Qt3DLogic::QFrameAction(scene.root());
  scene.root()->addComponent(counter);
  int frames = 0;
  QObject::connect(counter, &Qt3DLogic::QFrameAction::triggered, [&] { ++frames; });
  scene.view()->renderSettings()->setRenderPolicy(Qt3DRender::QRenderSettings::Always);
  scene.view()->setContinuous(true);
  // Warm up: shaders, meshes and the text are built on the first frames.
  QElapsedTimer warm;
  warm.start();
  while (warm.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  int i = 0;
  for (auto _ : state) {
    frames = 0;
    const double cpu0 = processCpuSeconds();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000) {
      scene.setModelRotation(instrument::modelRotation(5 * std::sin(i * 0.1), 3, i));
      ++i;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const double wall = t.elapsed() / 1000.0;
    state.SetIterationTime(frames > 0 ? wall / frames : wall);
    state.counters["fps"] = frames / wall;
    state.counters["cpu_ms_per_frame"] =
        frames > 0 ? (processCpuSeconds() - cpu0) * 1e3 / frames : 0;
  }
  state.SetLabel("1200 x 740, continuous");
}

}  // namespace

BENCHMARK(tick)->Arg(1)->Arg(2)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(frame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  return runGuiBenchmarks(argc, argv);
}
