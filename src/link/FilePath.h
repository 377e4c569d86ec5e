#pragma once
#include <QString>
#include <string>

namespace orv {

/// The one form in which a file path crosses from Qt into the file layer: UTF-8, which that
/// layer opens through the system's wide-character calls where the system wants them, so that a
/// folder named in any script works everywhere (the local 8-bit code page cannot name every
/// folder on Windows).
inline std::string filePath(const QString& path) { return path.toStdString(); }

}  // namespace orv
