#pragma once
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

/// The files the program carries in its resources (the protocol workbook, the camera
/// companion, …): written into the data folder and, when asked, opened a second later with the
/// program the desktop chooses, or run when they are programs.
class EmbeddedFiles : public QObject {
  Q_OBJECT
 public:
  using Opener = std::function<void(const QString& file, const QString& params)>;
  /// window: the parent of the error messages; folder: the data folder.
  EmbeddedFiles(QWidget& window, const QString& folder);

  void extract(const QString& resType, const QString& resName, const QString& resNewName, bool run,
               const QString& params);
  void open(const QString& file, const QString& params) {
    if (m_opener) m_opener(file, params);
  }
  /// Replaces what opens a file (tests record instead of launching programs).
  void setOpener(Opener opener) { m_opener = std::move(opener); }

 private:
  QWidget& m_window;
  QString m_folder;
  Opener m_opener;
};
