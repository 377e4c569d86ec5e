#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "CameraMessages.h"

namespace orvcam {

/// File-system path of a local pipe name for this user, where the page puts it too (the
/// user's runtime folder; see orv::cam::userPipePath); an absolute name is used as it is.
std::string localPipePath(const std::string& name);

/// The companion's ends of the two pipes: it owns the command pipe and is a client of the
/// page's result pipe. Nothing here blocks.
class CompanionPipes {
 public:
  enum class Claim { Ok, InUse, Failed };
  CompanionPipes(std::string commandName, std::string resultName);
  ~CompanionPipes();
  CompanionPipes(const CompanionPipes&) = delete;
  CompanionPipes& operator=(const CompanionPipes&) = delete;

  /// Takes the command pipe: InUse when a live companion answers on it; a stale socket file
  /// is removed first.
  Claim claimCommandPipe(std::string* error);
  /// Messages that arrived since the last call (the first message of each connection).
  std::vector<orv::cam::Command> poll();
  /// Sends one result; connects to the page's pipe first when needed.
  void sendResult(const orv::cam::TrackingResult& r);
  /// The page's pipe was connected once and has gone away since.
  bool pageGone() const { return m_pageGone; }
  bool pageConnected() const { return m_resultFd >= 0; }

 private:
  struct Client {
    int fd;
    std::vector<uint8_t> data;
  };
  void tryConnectResult();

  std::string m_commandPath;
  std::string m_resultPath;
  int m_listenFd = -1;
  int m_resultFd = -1;
  bool m_pageGone = false;
  long m_connectAttempts = 0;
  std::vector<Client> m_clients;
};

}  // namespace orvcam
