// The camera page's 50 ms tick: showing the numbers, placing and turning the model and
// starting the settings message, with no companion listening (the message fails at once, as
// on a machine where the camera program is not running) and with a companion taking every
// message. Goal: a tick well under a millisecond, so the page never crowds the receive pump.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>

#include "CameraPage.h"
#include "FakeHost.h"
#include "support/GuiBenchMain.h"

namespace {

void tick(benchmark::State& state) {
  const bool companion = state.range(0) != 0;
  QLocalServer server;
  if (companion) {
    QLocalServer::removeServer(cameraPipeName(orv::cam::kCommandPipe));
    server.listen(cameraPipeName(orv::cam::kCommandPipe));
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
      while (QLocalSocket* s = server.nextPendingConnection()) {
        QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QLocalSocket::readyRead, s, [s] { s->readAll(); });
      }
    });
  }
  FakeHost host;
  CameraPage page(host);
  page.tim_sendcommand.stop();
  for (auto _ : state) {
    page.tim_sendcommandTimer();
    // Let the send finish, as the 50 ms between ticks would.
    state.PauseTiming();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(tick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("ORVGS_CAM_PIPE_SUFFIX",
          "-bench" + QByteArray::number(QCoreApplication::applicationPid()));
  return runGuiBenchmarks(argc, argv);
}
