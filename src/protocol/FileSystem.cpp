/*
 * Gives file opening, atomic replacement, removal and disk syncing one UTF-8 interface. On
 * Windows, paths are widened to UTF-16 for the wide-character calls. On POSIX, the C library and
 * POSIX calls take the bytes as they are.
 */
#include "FileSystem.h"

#include <cerrno>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace orv {

#ifdef _WIN32
namespace {
std::wstring widen(const std::string& s) {
  if (s.empty()) return std::wstring();
  // The first call only measures the UTF-16 length; the second fills the string of that size.
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
  return w;
}
}  // namespace

std::FILE* openFile(const std::string& utf8Path, const char* mode) {
  const std::string m(mode);
  // The mode is widened byte by byte, which keeps its ASCII letters intact.
  return _wfopen(widen(utf8Path).c_str(), std::wstring(m.begin(), m.end()).c_str());
}

bool replaceFile(const std::string& from, const std::string& to) {
  if (MoveFileExW(widen(from).c_str(), widen(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  // MoveFileExW reports its error through GetLastError, not errno, so errno is set here to honour
  // the errno contract.
  errno = EACCES;
  return false;
}

bool removeFile(const std::string& utf8Path) { return DeleteFileW(widen(utf8Path).c_str()) != 0; }

bool syncFile(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  return _commit(_fileno(file)) == 0;
}

bool syncFolderOf(const std::string&) { return true; }
#else
std::FILE* openFile(const std::string& utf8Path, const char* mode) {
  return std::fopen(utf8Path.c_str(), mode);
}

// rename() replaces an existing target atomically on POSIX systems.
bool replaceFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool removeFile(const std::string& utf8Path) { return std::remove(utf8Path.c_str()) == 0; }

bool syncFile(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  const int fd = fileno(file);
  if (fd < 0) return true;  // a stream in memory: there is no disk to hand it to
  if (::fsync(fd) == 0) return true;
  // A pipe or a device that keeps nothing to sync has lost nothing either.
  return errno == EINVAL || errno == EROFS;
}

bool syncFolderOf(const std::string& utf8Path) {
  const size_t slash = utf8Path.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : utf8Path.substr(0, slash == 0 ? 1 : slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  // close could overwrite errno, so the error from fsync is saved and restored for the caller.
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return ok;
}
#endif

}  // namespace orv
