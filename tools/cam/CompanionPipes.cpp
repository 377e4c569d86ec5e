/*
 * Provides both pipes as Unix-domain stream sockets at per-user paths. The companion listens on
 * the command path, and poll accepts and reads connections without blocking. Each connection's
 * bytes are parsed as one command once the peer closes it. Results go over a single client
 * connection to the page's path, retried every 15th send until it connects. A send error other
 * than EAGAIN or EINTR closes that connection and marks the page as gone, which stops every later
 * send.
 */
#include "CompanionPipes.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "CameraPipePath.h"

namespace orvcam {
namespace {

bool makeAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // The path and its terminating NUL must fit in sun_path; a longer path is refused instead of
  // being cut short.
  if (path.size() >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

/// True when something accepts connections on path.
bool someoneListens(const std::string& path) {
  sockaddr_un addr;
  if (!makeAddress(path, addr)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Connecting only succeeds when a process is listening; a socket file left behind with no
  // listener refuses, which gives false.
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

std::string localPipePath(const std::string& name) { return orv::cam::userPipePath(name); }

CompanionPipes::CompanionPipes(std::string commandName, std::string resultName)
    : m_commandPath(localPipePath(commandName)), m_resultPath(localPipePath(resultName)) {}

CompanionPipes::~CompanionPipes() {
  for (Client& c : m_clients) ::close(c.fd);
  if (m_resultFd >= 0) ::close(m_resultFd);
  // The socket file is unlinked only when this object bound it, so an instance that got InUse
  // leaves the live companion's file alone.
  if (m_listenFd >= 0) {
    ::close(m_listenFd);
    ::unlink(m_commandPath.c_str());
  }
}

CompanionPipes::Claim CompanionPipes::claimCommandPipe(std::string* error) {
  if (someoneListens(m_commandPath)) return Claim::InUse;
  ::unlink(m_commandPath.c_str());  // a socket nobody answers on was left by a crash
  sockaddr_un addr;
  if (!makeAddress(m_commandPath, addr)) {
    if (error) *error = "pipe path too long: " + m_commandPath;
    return Claim::Failed;
  }
  m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(m_listenFd, 16) != 0) {
    if (error) *error = std::string(std::strerror(errno)) + ": " + m_commandPath;
    if (m_listenFd >= 0) ::close(m_listenFd);
    m_listenFd = -1;
    return Claim::Failed;
  }
  // Non-blocking, so the accept loop in poll stops at EAGAIN instead of waiting.
  setNonBlocking(m_listenFd);
  return Claim::Ok;
}

std::vector<orv::cam::Command> CompanionPipes::poll() {
  std::vector<orv::cam::Command> out;
  if (m_listenFd < 0) return out;
  for (;;) {
    // Takes every pending connection; the first failure, normally EAGAIN, ends the loop.
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) break;
    m_clients.push_back({fd, {}});
  }
  // The page writes one message per connection and closes it: a client is done at its end.
  for (auto it = m_clients.begin(); it != m_clients.end();) {
    uint8_t buf[256];
    bool done = false;
    for (;;) {
      const ssize_t n = ::read(it->fd, buf, sizeof buf);
      if (n > 0) {
        // Bytes past the first 4096 are read but discarded, so the socket still drains to its end.
        if (it->data.size() < 4096) it->data.insert(it->data.end(), buf, buf + n);
        continue;
      }
      // EAGAIN means the peer has not finished yet; the client and its bytes are kept for the next
      // poll.
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
      done = true;  // end of stream or an error
      break;
    }
    if (done) {
      // Data that does not parse, including an empty connection, is dropped without a message.
      if (auto c = orv::cam::parseCommand(it->data.data(), it->data.size())) out.push_back(*c);
      ::close(it->fd);
      it = m_clients.erase(it);
    } else {
      ++it;
    }
  }
  return out;
}

void CompanionPipes::tryConnectResult() {
  // Retry now and then, not on every frame.
  if (m_connectAttempts++ % 15 != 0) return;
  sockaddr_un addr;
  if (!makeAddress(m_resultPath, addr)) return;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return;
  }
  setNonBlocking(fd);
  m_resultFd = fd;
}

void CompanionPipes::sendResult(const orv::cam::TrackingResult& r) {
  if (m_pageGone) return;
  if (m_resultFd < 0) tryConnectResult();
  if (m_resultFd < 0) return;
  const std::vector<uint8_t> m = orv::cam::buildTrackingResult(r);
  const ssize_t n = ::send(m_resultFd, m.data(), m.size(), MSG_NOSIGNAL);
  // Only this one result is lost; the connection stays open.
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;  // the page is behind: drop one
  if (n < 0) {
    ::close(m_resultFd);
    m_resultFd = -1;
    // From here sendResult returns at once: there is no reconnecting to a new page.
    m_pageGone = true;
  }
}

}  // namespace orvcam
