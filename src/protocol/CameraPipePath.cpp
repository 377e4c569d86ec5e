/*
 * Builds the per-user path of a named local pipe. Absolute names, and all names on Windows, pass
 * through unchanged; otherwise the pipe goes in the user's own runtime folder, or else in the temp
 * folder with the user id as a suffix.
 */
#include "CameraPipePath.h"

#include <cstdlib>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orv::cam {

#if defined(_WIN32)

std::string userPipePath(const std::string& name) { return name; }

#else

namespace {
// A lone "/" is kept so the root still works as a prefix; for example "/run/user/5//" becomes
// "/run/user/5".
std::string withoutTrailingSlashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}
}  // namespace

std::string userPipePath(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  const uid_t uid = ::getuid();
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  // A runtime folder handed down from another user (su without a new login) is not ours.
  if (runtime && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) &&
      st.st_uid == uid)
    return withoutTrailingSlashes(runtime) + "/" + name;
  std::string dir = "/tmp";
  if (const char* t = std::getenv("TMPDIR"); t && t[0] == '/') dir = t;
  return withoutTrailingSlashes(dir) + "/" + name + "-" + std::to_string(uid);
}

#endif

}  // namespace orv::cam
