/*
 * Lists the serial ports in natural order, recognises an opened adapter when it comes back, and
 * cheaply detects that device folders changed. sortPortNames orders names with naturalLess and
 * removes exact duplicates. PortIdentity::of records the USB data of the port being opened, and
 * findAmong later searches the present ports for it. DeviceFolders keeps the folder list and
 * stamps of the previous call, so that changed compares against them.
 */
#include "PortList.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace orv {

namespace {

// Compares names the way people count: "ttyUSB2" before "ttyUSB10", letters without case.
bool naturalLess(const QString& a, const QString& b) {
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      qsizetype ei = i, ej = j;
      while (ei < a.size() && a[ei].isDigit()) ++ei;
      while (ej < b.size() && b[ej].isDigit()) ++ej;
      // Leading zeros do not count towards the value.
      qsizetype zi = i, zj = j;
      while (zi + 1 < ei && a[zi] == u'0') ++zi;
      while (zj + 1 < ej && b[zj] == u'0') ++zj;
      // Without leading zeros, a longer digit run is a larger number. For example, "ttyUSB10"
      // against "ttyUSB2" compares lengths 2 and 1, so ttyUSB2 comes first.
      const qsizetype li = ei - zi, lj = ej - zj;
      if (li != lj) return li < lj;
      // Digit runs of equal length compare as text exactly as they would as numbers.
      const int c = QStringView(a).mid(zi, li).compare(QStringView(b).mid(zj, lj));
      if (c != 0) return c < 0;
      i = ei;
      j = ej;
      continue;
    }
    const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
    if (ca != cb) return ca < cb;
    ++i;
    ++j;
  }
  // When one name is a prefix of the other, the shorter remainder comes first, so "ttyS" comes
  // before "ttyS0".
  if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
  // Names such as "COM1", "COM01" and "com1" tie above; the plain text order keeps the comparison
  // strict for std::sort.
  return a < b;  // same up to case and zeros: any fixed order
}

}  // namespace

void sortPortNames(QStringList& names) {
  std::sort(names.begin(), names.end(), naturalLess);
  // std::unique removes only adjacent exact equals, so the sort must come first.
  names.erase(std::unique(names.begin(), names.end()), names.end());
}

QStringList systemPortNames() {
  QStringList names;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
#ifdef Q_OS_WIN
    names << info.portName();
#else
    names << info.systemLocation();
#endif
#ifdef Q_OS_WIN
  QStringList fixed;
  // Reported ports not already among COM1 … COM50 (ignoring case) are appended as reported,
  // unsorted.
  for (int i = 1; i <= 50; ++i) fixed << QStringLiteral("COM%1").arg(i);
  for (const QString& n : names)
    if (!fixed.contains(n, Qt::CaseInsensitive)) fixed << n;
  return fixed;
#else
  return names;
#endif
}

PortIdentity PortIdentity::of(const QString& path, const QList<QSerialPortInfo>& present) {
  PortIdentity id;
  id.path = path;
  for (const QSerialPortInfo& info : present) {
    // The path may be matched either as the full system location or as the short port name.
    if (info.systemLocation() != path && info.portName() != path) continue;
    id.serialNumber = info.serialNumber();
    // USB ids count only when both the vendor and the product are reported.
    id.hasIds = info.hasVendorIdentifier() && info.hasProductIdentifier();
    id.vendor = info.vendorIdentifier();
    id.product = info.productIdentifier();
    break;
  }
  return id;
}

QString PortIdentity::findAmong(const QList<QSerialPortInfo>& present) const {
  if (isEmpty()) return {};
  auto sameIds = [this](const QSerialPortInfo& info) {
    return info.hasVendorIdentifier() && info.hasProductIdentifier() &&
           info.vendorIdentifier() == vendor && info.productIdentifier() == product;
  };
  // The serial number follows the adapter to whichever path it gets now.
  if (!serialNumber.isEmpty()) {
    for (const QSerialPortInfo& info : present)
      if (info.serialNumber() == serialNumber && (!hasIds || sameIds(info)))
        return info.systemLocation();
    // A known serial number that is absent means the adapter is not back, even if its old path
    // exists again.
    return {};
  }
  if (hasIds) {
    for (const QSerialPortInfo& info : present)
      if (sameIds(info) && (info.systemLocation() == path || info.portName() == path)) return path;
    return {};
  }
  // Nothing but the path is known: the path is back.
  return QFileInfo::exists(path) ? path : QString();
}

bool DeviceFolders::changed(const QString& path) {
  QStringList folders{QStringLiteral("/dev"), QStringLiteral("/dev/serial/by-id"),
                      QStringLiteral("/dev/pts")};
  // For example, a link at /tmp/ttyV0 adds /tmp to the folders watched.
  const QString own = QFileInfo(path).absolutePath();
  if (!folders.contains(own)) folders << own;
  std::vector<qint64> stamps;
  stamps.reserve(size_t(folders.size()));
  for (const QString& f : folders) {
    struct stat st {};
    const QByteArray name = QFile::encodeName(f);
    // A folder that is missing has its own stamp: its appearance is a change too.
    stamps.push_back(::stat(name.constData(), &st) == 0
                         ? qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec
                         : -1);
  }
  // At the first call m_folders is empty, so the result is true; a new folder for path also counts
  // as a change.
  const bool differs = folders != m_folders || stamps != m_stamps;
  m_folders = folders;
  m_stamps = std::move(stamps);
  return differs;
}

}  // namespace orv
