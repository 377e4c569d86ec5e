// ORV_CAM: the colour-tracking companion of the camera page. It owns the command pipe, takes
// frames from a camera (or from the generated test scene), finds the two colour targets and
// sends their positions to the page's result pipe at frame rate.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <string>
#include <thread>

#include "CompanionPipes.h"
#include "TestScene.h"
#include "Tracker.h"

namespace {

// Set only by the signal handler and read by the main loop's condition, which then ends after the
// current frame.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

struct Options {
  int camera = 0;
  bool testScene = false;
  bool window = true;
  double fps = 30;   // test scene only; 0 = as fast as it goes
  long frames = -1;  // stop after this many frames (-1: run until told to stop)
  // Requested size of the first source; a Setup command with a non-zero width and height replaces
  // it.
  cv::Size size{320, 240};
  // The result pipe name gets the same suffix, so several companions with different suffixes can
  // run side by side.
  std::string suffix;  // appended to both pipe names
};

void usage() {
  std::puts(
      "usage: ORV_CAM [-CAM0|-CAM1|-CAM2|-CAM3] [--test-scene] [--no-window] [--fps N]\n"
      "               [--size WxH] [--frames N] [--pipe-suffix S]\n"
      "  -CAMn           camera number n (default 0)\n"
      "  --test-scene    generated scene with two moving discs instead of a camera\n"
      "  --no-window     no picture window (also without a display)\n"
      "  --fps N         frame rate of the test scene (0: as fast as possible; default 30)\n"
      "  --size WxH      first image size (default 320x240; the page's set-up changes it)\n"
      "  --frames N      end after N frames\n"
      "  --pipe-suffix S appended to the pipe names (default: $ORVGS_CAM_PIPE_SUFFIX)");
}

// The environment suffix is read first, so --pipe-suffix on the command line overrides it. False
// means a bad argument and main exits with 2; --help exits with 0 from here.
bool parse(int argc, char** argv, Options& o) {
  if (const char* s = std::getenv("ORVGS_CAM_PIPE_SUFFIX")) o.suffix = s;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the argument after name by advancing i, so the outer loop skips over the value; when
    // name is the last argument it reports the problem and gives nullptr.
    auto next = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "ORV_CAM: %s needs a value\n", name);
        return nullptr;
      }
      return argv[++i];
    };
    // Only exactly "-CAM" plus one digit 0 to 3 matches; "-CAM4" or "-CAM10" fall through to the
    // unknown-argument branch.
    if (a.size() == 5 && a.compare(0, 4, "-CAM") == 0 && a[4] >= '0' && a[4] <= '3') {
      o.camera = a[4] - '0';
    } else if (a == "--test-scene") {
      o.testScene = true;
    } else if (a == "--no-window") {
      o.window = false;
    } else if (a == "--fps") {
      const char* v = next("--fps");
      if (!v) return false;
      // atof and atol give 0 for text that is not a number: fps 0 runs the scene unpaced, frames 0
      // ends the loop before the first frame.
      o.fps = std::atof(v);
    } else if (a == "--frames") {
      const char* v = next("--frames");
      if (!v) return false;
      o.frames = std::atol(v);
    } else if (a == "--size") {
      const char* v = next("--size");
      int w = 0, h = 0;
      // Both sides must be 16 to 8192; "640x480" passes, while "640" or "8x8" is refused.
      if (!v || std::sscanf(v, "%dx%d", &w, &h) != 2 || w < 16 || h < 16 || w > 8192 || h > 8192) {
        std::fprintf(stderr, "ORV_CAM: --size takes WxH, for example 640x480\n");
        return false;
      }
      o.size = {w, h};
    } else if (a == "--pipe-suffix") {
      const char* v = next("--pipe-suffix");
      if (!v) return false;
      o.suffix = v;
    } else if (a == "--help" || a == "-h") {
      usage();
      std::exit(0);
    } else {
      std::fprintf(stderr, "ORV_CAM: unknown argument %s\n", a.c_str());
      usage();
      return false;
    }
  }
  return true;
}

/// Where frames come from: a camera or the test scene.
class Source {
 public:
  virtual ~Source() = default;
  virtual bool read(cv::Mat& frame) = 0;
};

class CameraSource : public Source {
 public:
  // Any capture already open is released first, so one object can be reopened. The width and
  // height are only requests; the size sent to the page is taken from each frame in main.
  bool open(int camera, cv::Size size) {
    m_cap.release();
    if (!m_cap.open(camera)) return false;
    m_cap.set(cv::CAP_PROP_FRAME_WIDTH, size.width);
    m_cap.set(cv::CAP_PROP_FRAME_HEIGHT, size.height);
    return m_cap.isOpened();
  }
  // An empty frame counts as a failed read, which makes main end with exit code 6.
  bool read(cv::Mat& frame) override { return m_cap.read(frame) && !frame.empty(); }

 private:
  cv::VideoCapture m_cap;
};

class SceneSource : public Source {
 public:
  SceneSource(cv::Size size, double fps) : m_scene(size), m_fps(fps) {
    m_next = std::chrono::steady_clock::now();
  }
  // Each frame is due one period after the last, which is 33333 microseconds at 30 fps. When a
  // frame comes more than 200 ms late, the schedule restarts from now instead of sending a burst
  // of frames to catch up.
  bool read(cv::Mat& frame) override {
    if (m_fps > 0) {
      // Paced like a camera: one frame per period.
      m_next += std::chrono::microseconds(static_cast<long>(1e6 / m_fps));
      std::this_thread::sleep_until(m_next);
      const auto now = std::chrono::steady_clock::now();
      if (now - m_next > std::chrono::milliseconds(200)) m_next = now;
    }
    // The frame number grows by one on every read and drives the disc paths in the scene.
    m_scene.render(m_n++, frame);
    return true;
  }

 private:
  orvcam::TestScene m_scene;
  double m_fps;
  long m_n = 0;
  std::chrono::steady_clock::time_point m_next;
};

// A window is only possible when DISPLAY or WAYLAND_DISPLAY is set and non-empty.
bool displayAvailable() {
  const char* d = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (d && *d) || (w && *w);
}

// Targets that were not found get no mark. Found ones get a 24-pixel cross and their number,
// target 1 in (255,255,0) and target 2 in (255,0,255), BGR order.
void drawMarks(cv::Mat& img, const std::array<orvcam::TargetFix, 2>& fix) {
  for (int t = 0; t < 2; ++t) {
    if (!fix[t].found) continue;
    const cv::Point p(static_cast<int>(fix[t].centroid.x), static_cast<int>(fix[t].centroid.y));
    const cv::Scalar c = t == 0 ? cv::Scalar(255, 255, 0) : cv::Scalar(255, 0, 255);
    cv::drawMarker(img, p, c, cv::MARKER_CROSS, 24, 2);
    cv::putText(img, t == 0 ? "1" : "2", p + cv::Point(8, -8), cv::FONT_HERSHEY_SIMPLEX, 0.6, c, 2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  // Exit codes: 2 bad arguments, 3 another companion owns the pipe, 4 the pipe cannot be made, 5
  // no source, 6 the source stopped giving frames.
  if (!parse(argc, argv, opt)) return 2;
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  // A page that closes its end must not kill the process on the next write; send also passes
  // MSG_NOSIGNAL.
  std::signal(SIGPIPE, SIG_IGN);
  // Our own one-line messages say what went wrong; keep OpenCV's warnings out of the way.
  if (!std::getenv("OPENCV_LOG_LEVEL"))
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);

  orvcam::CompanionPipes pipes(orv::cam::kCommandPipe + opt.suffix,
                               orv::cam::kResultPipe + opt.suffix);
  std::string error;
  // The pipe is claimed before any camera is opened, so a second instance exits with 3 without
  // touching the camera.
  switch (pipes.claimCommandPipe(&error)) {
    case orvcam::CompanionPipes::Claim::InUse:
      std::printf("ORV_CAM: 摄像头程序已经在运行 (%s%s)，本程序退出\n", orv::cam::kCommandPipe,
                  opt.suffix.c_str());
      return 3;
    case orvcam::CompanionPipes::Claim::Failed:
      std::printf("ORV_CAM: 无法建立命令管道: %s\n", error.c_str());
      return 4;
    case orvcam::CompanionPipes::Claim::Ok:
      break;
  }

  std::unique_ptr<Source> source;
  // Replaces source only on success. In test-scene mode the camera number is ignored and opening
  // always works; a Setup builds a new scene at the new size, starting again from frame 0.
  auto openSource = [&](int camera, cv::Size size) -> bool {
    if (opt.testScene) {
      source = std::make_unique<SceneSource>(size, opt.fps);
      return true;
    }
    auto cam = std::make_unique<CameraSource>();
    if (!cam->open(camera, size)) return false;
    source = std::move(cam);
    return true;
  };
  if (!openSource(opt.camera, opt.size)) {
    std::printf("ORV_CAM: 没有找到摄像头%d，也没有测试图像源 (--test-scene)，本程序退出\n",
                opt.camera);
    return 5;
  }
  const bool window = opt.window && displayAvailable();
  if (window) cv::namedWindow("ORV_CAM", cv::WINDOW_AUTOSIZE | cv::WINDOW_GUI_NORMAL);

  orvcam::Tracker tracker;
  cv::Mat frame, shown;
  long count = 0;
  int exitCode = 0;
  // Per frame: read, track, send the result, stop if the page went away, apply commands, then
  // draw.
  while (!g_stop && (opt.frames < 0 || count < opt.frames)) {
    if (!source->read(frame)) {
      std::printf("ORV_CAM: 摄像头%d没有图像，本程序退出\n", opt.camera);
      exitCode = 6;
      break;
    }
    ++count;
    const auto fix = tracker.process(frame);
    // The scene size comes from the actual frame, not from the requested opt.size.
    pipes.sendResult(orvcam::toResult(fix, frame.size()));
    // pageGone only turns true after a connection to the page existed and then failed, so the loop
    // keeps running until the page first connects.
    if (pipes.pageGone()) break;  // the page has gone: so has the reason to run

    bool quit = false;
    // Every command in this batch is applied in order; a Close or a failed Setup only ends the
    // loop after the rest of the batch has been handled.
    for (const orv::cam::Command& c : pipes.poll()) {
      switch (c.kind) {
        case orv::cam::Command::Kind::Settings:
          tracker.setSettings(c.settings);
          break;
        case orv::cam::Command::Kind::Setup:
          // Width and height 0 (no resolution chosen) keep the current size.
          opt.camera = c.setup.camera;
          if (c.setup.width > 0 && c.setup.height > 0) opt.size = {c.setup.width, c.setup.height};
          if (!openSource(opt.camera, opt.size)) {
            std::printf("ORV_CAM: 没有找到摄像头%d，本程序退出\n", opt.camera);
            quit = true;
            exitCode = 5;
          }
          break;
        case orv::cam::Command::Kind::Close:
          quit = true;
          break;
      }
    }
    if (quit) break;

    if (window) {
      // Display 1 or 2 shows the mask of target 0 or 1 from this frame's process call; any other
      // value shows the frame with marks.
      const int show = tracker.settings().display;
      if (show == 1 || show == 2) {
        shown = tracker.mask(show - 1);
      } else {
        // Marks go on a copy, so the frame itself stays unmarked.
        frame.copyTo(shown);
        drawMarks(shown, fix);
      }
      cv::imshow("ORV_CAM", shown);
      // waitKey also lets the window redraw; Esc (27) ends the loop with the exit code still at 0.
      if (cv::waitKey(1) == 27) break;
    }
  }
  if (window) cv::destroyAllWindows();
  return exitCode;
}
