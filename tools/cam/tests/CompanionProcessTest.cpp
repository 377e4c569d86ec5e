// ORV_CAM as a running process, with this test in the page's place on both pipes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CameraMessages.h"
#include "CompanionPipes.h"
#include "TestScene.h"

// Passed to posix_spawn so the companion starts with the test's own environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The value-initialised struct plus a copy of at most sizeof(sun_path) - 1 bytes keeps the last
// byte zero, so a path that is too long is cut short but still terminated.
sockaddr_un address(const std::string& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof(a.sun_path) - 1);
  return a;
}

/// One companion process, its output captured.
struct Companion {
  // Set back to -1 once wait has reaped the process, so the destructor does not signal a pid that
  // may have been reused.
  pid_t pid = -1;
  int out = -1;
  std::string output;

  // The child's standard output and error both go to the write end of one pipe, and the child
  // closes its copy of the read end. The parent closes its own write end, so the child becomes the
  // only writer. Returns false if the pipe cannot be made or the spawn fails.
  bool start(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::vector<char*> argv{const_cast<char*>(ORV_CAM_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&pid, ORV_CAM_BINARY, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    // The read end is made non-blocking next, so drain returns at EAGAIN instead of waiting for
    // the child to write.
    out = fds[0];
    ::fcntl(out, F_SETFL, O_NONBLOCK);
    return rc == 0;
  }
  /// Waits for the process to end; its exit status, or -1 on time-out.
  int wait(int ms = 10000) {
    // Polls every 10 ms until the deadline.
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      // Draining inside the loop keeps a chatty child from blocking on a full pipe, which would
      // stop it from ever exiting.
      drain();
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        // A second drain collects whatever the child wrote just before it ended.
        drain();
        // A process ended by a signal reports 128 plus the signal number, so SIGKILL (9) gives
        // 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  // Reads until read returns 0 at end of file or -1 when nothing more is waiting, appending
  // everything to output.
  void drain() {
    char buf[512];
    ssize_t n;
    while ((n = ::read(out, buf, sizeof buf)) > 0) output.append(buf, static_cast<size_t>(n));
  }
  // A companion still running at the end of a test is killed and reaped, so no process or zombie
  // outlives the test.
  ~Companion() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (out >= 0) ::close(out);
  }
};

class CompanionProcess : public ::testing::Test {
 protected:
  // The pid and test name in the suffix give each test run and each test its own socket paths.
  // Files left behind by an earlier run are unlinked before the companion binds them.
  void SetUp() override {
    suffix = "-camtest" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    resultPath = orvcam::localPipePath(orv::cam::kResultPipe + suffix);
    commandPath = orvcam::localPipePath(orv::cam::kCommandPipe + suffix);
    ::unlink(resultPath.c_str());
    ::unlink(commandPath.c_str());
  }
  void TearDown() override {
    if (listenFd >= 0) ::close(listenFd);
    if (pageFd >= 0) ::close(pageFd);
    ::unlink(resultPath.c_str());
    ::unlink(commandPath.c_str());
  }
  // Every test runs without a window and on its own pipes; the caller's arguments come first.
  std::vector<std::string> args(std::vector<std::string> more) {
    more.insert(more.end(), {"--no-window", "--pipe-suffix", suffix});
    return more;
  }
  /// The page's result pipe.
  void listenAsPage() {
    // The result socket is bound and listening before the companion starts, so its connect finds
    // the path.
    listenFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a = address(resultPath);
    ASSERT_EQ(::bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listenFd, 1), 0);
  }
  // Waits up to ms for the companion to connect to the result socket, then keeps the accepted
  // connection in pageFd.
  bool acceptCompanion(int ms = 10000) {
    pollfd p{listenFd, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1) return false;
    pageFd = ::accept(listenFd, nullptr, nullptr);
    return pageFd >= 0;
  }
  /// Reads results until one satisfies pred (or time runs out).
  template <class Pred>
  bool waitForResult(Pred pred, orv::cam::TrackingResult* got = nullptr, int ms = 10000) {
    // Reads can split or join results, so bytes are collected in buf and cut into kResultSize
    // slices. A slice that does not parse, or fails pred, is dropped. The 100 ms poll lets the
    // deadline be checked, and a closed or failing connection ends the wait with false.
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    std::vector<uint8_t> buf;
    while (Clock::now() < end) {
      pollfd p{pageFd, POLLIN, 0};
      if (::poll(&p, 1, 100) != 1) continue;
      uint8_t chunk[512];
      const ssize_t n = ::read(pageFd, chunk, sizeof chunk);
      if (n <= 0) return false;
      buf.insert(buf.end(), chunk, chunk + n);
      while (buf.size() >= orv::cam::kResultSize) {
        auto r = orv::cam::parseTrackingResult(buf.data(), orv::cam::kResultSize);
        buf.erase(buf.begin(), buf.begin() + orv::cam::kResultSize);
        if (r && pred(*r)) {
          if (got) *got = *r;
          return true;
        }
      }
    }
    return false;
  }
  /// Sends one message the way the page does: a connection of its own.
  bool sendCommand(const std::vector<uint8_t>& m) {
    // The companion's command socket may not be listening yet, so the connect is retried up to 200
    // times, 25 ms apart (about 5 s). Each message gets its own connection, which is closed after
    // one write.
    for (int attempt = 0; attempt < 200; ++attempt) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un a = address(commandPath);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const bool ok = ::write(fd, m.data(), m.size()) == static_cast<ssize_t>(m.size());
        ::close(fd);
        return ok;
      }
      ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

  std::string suffix, resultPath, commandPath;
  int listenFd = -1;
  int pageFd = -1;
};

TEST_F(CompanionProcess, TracksTheTestSceneTakesSettingsAndSetupAndEndsOnClose) {
  listenAsPage();
  Companion cam;
  ASSERT_TRUE(cam.start(args({"-CAM1", "--test-scene", "--fps", "100"})));
  ASSERT_TRUE(acceptCompanion());
  // Before any settings every pixel passes: the largest blob is the whole 320 × 240 image.
  orv::cam::TrackingResult r;
  // The first result of any kind is taken.
  ASSERT_TRUE(waitForResult([](auto&) { return true; }, &r));
  EXPECT_EQ(r.sceneW, 320);
  EXPECT_EQ(r.sceneH, 240);
  EXPECT_NEAR(r.x1, 160, 1);

  orv::cam::TrackingSettings s;
  // Target 1 gets the red hue range, which wraps from 240 through 0 to 12, with edge optimisation;
  // target 2 gets green without it.
  s.target[0] = {{240, 12, 150, 255, 150, 255}, true};
  s.target[1] = {{70, 100, 150, 255, 150, 255}, false};
  ASSERT_TRUE(sendCommand(orv::cam::buildTrackingSettings(s)));
  // The red disc circles in the left half, the green one moves in the right half.
  ASSERT_TRUE(
      waitForResult([](auto& x) { return x.found1 && x.found2 && x.x1 < 160 && x.x2 > 160; }, &r));

  // After a camera setup of 640 × 480, the results must report that scene size.
  ASSERT_TRUE(sendCommand(orv::cam::buildCameraSetup({1, 640, 480})));
  ASSERT_TRUE(waitForResult([](auto& x) { return x.sceneW == 640 && x.sceneH == 480; }, &r));
  EXPECT_TRUE(r.found1 && r.found2);

  ASSERT_TRUE(sendCommand(orv::cam::buildClose()));
  // The companion's output is printed if the exit status is not 0.
  EXPECT_EQ(cam.wait(), 0) << cam.output;
}

TEST_F(CompanionProcess, EndsWhenThePagePipeGoesAway) {
  listenAsPage();
  Companion cam;
  ASSERT_TRUE(cam.start(args({"--test-scene", "--fps", "100"})));
  ASSERT_TRUE(acceptCompanion());
  ASSERT_TRUE(waitForResult([](auto&) { return true; }));
  ::close(pageFd);
  // Cleared so TearDown does not close the descriptor a second time.
  pageFd = -1;
  EXPECT_EQ(cam.wait(), 0) << cam.output;
}

TEST_F(CompanionProcess, SecondCopySaysSoAndEnds) {
  listenAsPage();
  Companion first;
  ASSERT_TRUE(first.start(args({"--test-scene"})));
  ASSERT_TRUE(acceptCompanion());
  Companion second;
  ASSERT_TRUE(second.start(args({"--test-scene"})));
  // The second copy must end on its own with status 3 while the first keeps the pipes.
  EXPECT_EQ(second.wait(), 3);
  EXPECT_NE(second.output.find("已经在运行"), std::string::npos) << second.output;
  // The first one is unharmed and still answers.
  ASSERT_TRUE(sendCommand(orv::cam::buildClose()));
  EXPECT_EQ(first.wait(), 0) << first.output;
}

TEST_F(CompanionProcess, StaleCommandSocketIsTakenOver) {
  // This leaves a socket file that refuses connections; the companion must replace it instead of
  // giving up.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a = address(commandPath);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(fd);  // bound, never listened: what a crash leaves
  listenAsPage();
  Companion cam;
  ASSERT_TRUE(cam.start(args({"--test-scene"})));
  ASSERT_TRUE(acceptCompanion());
  ASSERT_TRUE(sendCommand(orv::cam::buildClose()));
  EXPECT_EQ(cam.wait(), 0) << cam.output;
}

TEST_F(CompanionProcess, NoCameraAndNoTestSourceSaysSoInOneLine) {
  Companion cam;
  // A camera number that does not exist here.
  ASSERT_TRUE(cam.start(args({"-CAM3"})));
  const int rc = cam.wait(20000);
  // The test is skipped when the process does not end within 20 s.
  if (rc == -1) GTEST_SKIP() << "camera 3 exists on this machine";
  EXPECT_EQ(rc, 5);
  const std::string line = "没有找到摄像头3";
  const size_t at = cam.output.find(line);
  ASSERT_NE(at, std::string::npos) << cam.output;
  // The message must be ended by a newline.
  const size_t eol = cam.output.find('\n', at);
  EXPECT_NE(eol, std::string::npos);
}

}  // namespace
