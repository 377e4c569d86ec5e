/*
 * Copies a resource stored under ":/embedded/TYPE/NAME" into the data folder under a new name,
 * reporting any failure as a message over the window. When asked, it then opens the copy a second
 * later through a replaceable opener.
 */
#include "EmbeddedFiles.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "UiMessages.h"

EmbeddedFiles::EmbeddedFiles(QWidget& window, const QString& folder)
    : QObject(&window), m_window(window), m_folder(folder) {
  // Executables, other than .xlsx and .png files, start detached in their own folder with params
  // split as a shell would; anything else goes to the desktop's default program, and params are
  // then unused.
  m_opener = [](const QString& file, const QString& params) {
    if (QFileInfo(file).isExecutable() && !file.endsWith(".xlsx") && !file.endsWith(".png"))
      QProcess::startDetached(file, QProcess::splitCommand(params), QFileInfo(file).absolutePath());
    else
      QDesktopServices::openUrl(QUrl::fromLocalFile(file));
  };
}

void EmbeddedFiles::extract(const QString& resType, const QString& resName,
                            const QString& resNewName, bool run, const QString& params) {
  QFile in(QStringLiteral(":/embedded/%1/%2").arg(resType, resName));
  if (!in.open(QIODevice::ReadOnly)) {
    showMessage(&m_window, MessageKind::Error,
                QStringLiteral("程序中没有找到资源 %1/%2，无法生成文件“%3”。")
                    .arg(resType, resName, resNewName));
    return;
  }
  const QString target = m_folder + resNewName;
  QSaveFile out(target);
  // QSaveFile replaces the target only on commit, so a failed write leaves any earlier file
  // untouched.
  if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit()) {
    showMessage(&m_window, MessageKind::Error,
                QStringLiteral("无法写入文件“%1”：%2").arg(target, out.errorString()));
    return;
  }
  // EXEFILE resources get owner execute bits, so the default opener's isExecutable test runs them.
  if (resType == QLatin1String("EXEFILE"))
    QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner | QFile::ExeUser);
  if (!run) return;
  // Open it a second later, as the shell may still hold the file; no wait on the GUI thread.
  QTimer::singleShot(1000, this, [this, target, params] {
    if (QFileInfo::exists(target)) open(target, params);
  });
}
