#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

/// Streams the lines of one spreadsheet recording into its file. Lines wait in a small buffer
/// that goes to the file at least every quarter second, so a crash loses at most the last
/// moment, and memory stays flat however long the recording runs. The finished file holds every
/// line ended by CR LF and one more line end.
class CsvRecorder : public QObject {
  Q_OBJECT
 public:
  static constexpr int kFlushIntervalMs = 250;

  explicit CsvRecorder(QObject* parent = nullptr);
  ~CsvRecorder() override;

  /// Replaces any file at path with an empty one and keeps it open. False with the reason.
  bool start(const QString& path, QString* error);
  bool isOpen() const { return m_file.isOpen(); }
  QString path() const { return m_file.fileName(); }
  /// Adds one line (without its line end). Never touches the file: the flush timer does, so
  /// that a row taken on the receive path costs no file access there.
  void addLine(const QByteArray& line);
  /// Hands what waits to the file. False with the reason (the recording should end then); a
  /// write that got only part of the way is taken back, so the file ends on a whole line.
  bool flush(QString* error);
  /// Closes the file after a failure without writing anything more.
  void abandon();
  /// Writes what waits and the closing line end, and closes the file. False with the reason;
  /// the file is closed either way.
  bool stop(QString* error);
  qint64 linesAdded() const { return m_lines; }

 signals:
  /// A background flush failed: the recording cannot go on. Emitted from the flush timer only,
  /// never from inside addLine().
  void writeFailed(const QString& error);

 private:
  QFile m_file;
  QByteArray m_pending;
  QTimer m_flushTimer;
  qint64 m_lines = 0;
};
