#pragma once
#include <cstdio>
#include <string>

namespace orv {

/// Opens a file by its UTF-8 path (on Windows through the wide-character call, so that
/// non-ASCII folder names work); mode as for std::fopen. Null on failure, errno set.
std::FILE* openFile(const std::string& utf8Path, const char* mode);

/// Moves `from` over `to` in one step, replacing an existing `to` (std::rename does not replace
/// on Windows). False on failure, errno set.
bool replaceFile(const std::string& from, const std::string& to);

/// Hands what the C library holds and what the system holds of an open file to the disk, so
/// that it survives a power cut. False on failure, errno set.
bool syncFile(std::FILE* file);

/// Makes the folder that holds `utf8Path` durable, so that a file renamed into it survives a
/// power cut under its new name (nothing to do on Windows, where the rename writes through).
/// False on failure, errno set.
bool syncFolderOf(const std::string& utf8Path);

/// Removes a file; false when it could not be removed.
bool removeFile(const std::string& utf8Path);

}  // namespace orv
