#pragma once
#include <QList>
#include <QSerialPortInfo>
#include <QString>
#include <QStringList>
#include <vector>

namespace orv {

/// The serial ports the system reports now, in the order people expect (ttyUSB2 before
/// ttyUSB10). On Windows the names COM1 … COM50 are always there, other ports follow.
QStringList systemPortNames();

/// Sorts port names by their text with numbers compared as numbers.
void sortPortNames(QStringList& names);

/// Enough about an opened port to know the same adapter when it comes back after an unplug:
/// its USB serial number, or its vendor, product and path; a port without USB data (a
/// pseudo-terminal, a link) is known by its path alone.
struct PortIdentity {
  QString path;  // system location, as it was opened
  QString serialNumber;
  bool hasIds = false;
  quint16 vendor = 0;
  quint16 product = 0;

  bool isEmpty() const { return path.isEmpty(); }
  /// Nothing but the path is known: whether it is back needs no list of the ports.
  bool byPathOnly() const { return serialNumber.isEmpty() && !hasIds; }
  /// Looks the port up among the present ones; a path the system does not list keeps only
  /// the path.
  static PortIdentity of(const QString& path, const QList<QSerialPortInfo>& present);
  /// The path under which the same adapter is present now, or an empty text.
  QString findAmong(const QList<QSerialPortInfo>& present) const;
};

/// Tells whether a device may have come or gone since the last look, from the modification
/// times of the folders where device nodes and the links to them appear. Listing the ports
/// reads hundreds of files; this reads a few times.
class DeviceFolders {
 public:
  /// The device folders and the folder of `path` (a link to a device may live anywhere).
  /// True at the first call and whenever one of them changed since the last call.
  bool changed(const QString& path);

 private:
  QStringList m_folders;
  std::vector<qint64> m_stamps;
};

}  // namespace orv
