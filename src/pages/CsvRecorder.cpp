#include "CsvRecorder.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>

CsvRecorder::CsvRecorder(QObject* parent) : QObject(parent) {
  m_flushTimer.setInterval(kFlushIntervalMs);
  connect(&m_flushTimer, &QTimer::timeout, this, [this] {
    QString error;
    if (!flush(&error)) emit writeFailed(error);
  });
}

CsvRecorder::~CsvRecorder() {
  if (isOpen()) {
    QString ignored;
    stop(&ignored);
  }
}

bool CsvRecorder::start(const QString& path, QString* error) {
  if (isOpen()) stop(error);
  m_pending.clear();
  m_lines = 0;
  m_file.setFileName(path);
  // An old recording is replaced by a new file; a device or a pipe is written to as it is.
  if (QFileInfo(path).isFile() && !m_file.remove()) {
    *error = QStringLiteral("无法删除已有的文件“%1”：%2").arg(path, m_file.errorString());
    return false;
  }
  // Our own buffer decides when bytes go to the file; the file object keeps none.
  if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
    *error = QStringLiteral("无法创建文件“%1”：%2").arg(path, m_file.errorString());
    return false;
  }
  m_flushTimer.start();
  return true;
}

void CsvRecorder::addLine(const QByteArray& line) {
  if (!isOpen()) return;
  m_pending += line;
  m_pending += "\r\n";
  ++m_lines;
}

bool CsvRecorder::flush(QString* error) {
  if (!isOpen() || m_pending.isEmpty()) return true;
  const qint64 before = m_file.pos();
  errno = 0;
  const qint64 n = m_file.write(m_pending);
  if (n != m_pending.size()) {
    // A write that got part of the way leaves the file without an error of its own; the
    // system's reason is in errno then.
    const int saved = errno;
    const QString reason = m_file.error() != QFileDevice::NoError || saved == 0
                               ? m_file.errorString()
                               : QString::fromLocal8Bit(std::strerror(saved));
    *error = QStringLiteral("写入文件“%1”失败：%2").arg(m_file.fileName(), reason);
    // Whatever got into the file of this piece is taken back, so no half row stays behind
    // (a device that cannot be cut, such as a full pipe, keeps what it took).
    if (n > 0 && m_file.resize(before)) m_file.seek(before);
    m_pending.clear();
    return false;
  }
  m_pending.clear();
  return true;
}

void CsvRecorder::abandon() {
  m_flushTimer.stop();
  m_pending.clear();
  m_file.close();
}

bool CsvRecorder::stop(QString* error) {
  if (!isOpen()) return true;
  m_flushTimer.stop();
  m_pending += "\r\n";
  bool ok = flush(error);
  m_pending.clear();
  m_file.close();
  if (ok && m_file.error() != QFileDevice::NoError) {
    *error = QStringLiteral("关闭文件“%1”失败：%2").arg(m_file.fileName(), m_file.errorString());
    ok = false;
  }
  return ok;
}
