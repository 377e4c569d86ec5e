#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <memory>
#include <vector>

#include "SessionFile.h"

struct AppState;
namespace orv {
class IniFile;
}
class LinkController;
class ReceivePath;
class OnOffSlider;
class QComboBox;
class QGroupBox;
class QLabel;
class QSlider;
class QSpinBox;
class QThread;
class QToolButton;
class QWidget;

/// Session recording and replay. While a link is open, every byte read from it (and every
/// byte sent) is written with its arrival time to a session file in ORV_TC/sessions/. A
/// session file opened for replay feeds the receive path as if it came from the port, under a
/// replay bar with play/pause, speed and a seeking position slider.
class SessionControl : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDefaultCapMiB = 2048;
  enum Speed { X1, X2, X4, X8, Fastest };

  /// window: the parent of its questions and dialogs.
  SessionControl(QWidget& window, const AppState& state, LinkController& link,
                 ReceivePath& receive);
  ~SessionControl() override;

  // Widgets, built into the main window's layouts.
  QWidget* buildSettingsGroup(QWidget* parent);
  QWidget* buildReplayBar(QWidget* parent);
  QWidget* buildRecordIndicator(QWidget* parent);

  // Settings ([SESSION] of MainSet.INI, read and written with the program settings).
  void loadSettings(const orv::IniFile& ini);
  void saveSettings(orv::IniFile& ini) const;
  bool recordingEnabled() const;
  void setRecordingEnabled(bool on);
  int capMiB() const;
  void setCapMiB(int mib);
  QString folder() const;

  // Recording, around the link's opening and closing.
  void linkOpened(const QString& port, int baud);
  void linkClosed();
  /// Records received bytes; returns their arrival time as recorded (µs since 1970), 0 when
  /// nothing is recorded.
  int64_t received(const QByteArray& bytes);
  void sent(const QByteArray& bytes);
  bool isRecording() const { return m_writer.isOpen(); }
  QString recordingPath() const;
  /// Removes the oldest sessions (by name, which is by start time) until the folder fits the
  /// cap; the running recording is never removed.
  void enforceCap();
  /// The sessions a cap of capMiB would remove, oldest first, and their bytes.
  QStringList sessionsOverCap(int capMiB, qint64* bytes) const;

  // Replay.
  /// Opens a session for replay. A large file is indexed in a worker first (the replay bar
  /// shows the progress and "结束回放" cancels); true then means the indexing started.
  bool startReplay(const QString& path);
  /// Files from this size on are indexed in a worker (tests lower it).
  static void setBackgroundIndexFrom(qint64 bytes);
  bool isIndexing() const { return m_indexThread != nullptr; }
  /// Stops an indexing that runs; nothing is replayed.
  void cancelIndexing();
  void stopReplay();
  bool isReplaying() const { return m_replaying; }
  bool isPlaying() const { return m_playing; }
  void setPlaying(bool on);
  void setSpeed(Speed s);
  /// Jumps to a time: the receive state is reset, then replay goes on from the first block
  /// at or after it.
  void seek(uint64_t timeUs);
  uint64_t positionUs() const { return m_posUs; }
  uint64_t durationUs() const { return m_reader->durationUs(); }
  /// Feeds every remaining block at once (tests and the fastest speed's inner loop).
  void replayToEnd();
  bool atEnd() const { return m_next >= m_reader->blocks().size(); }

  // Widgets (object names equal the member names).
  OnOffSlider* sSlider_session_record = nullptr;
  QSpinBox* spe_session_cap = nullptr;
  QToolButton* btn_replay_open = nullptr;
  QToolButton* btn_session_folder = nullptr;
  QLabel* lbl_session_rec = nullptr;
  QWidget* pnl_replay = nullptr;
  QToolButton* btn_replay_play = nullptr;
  QComboBox* cbb_replay_speed = nullptr;
  QSlider* sld_replay_pos = nullptr;
  QLabel* lbl_replay_time = nullptr;
  QLabel* lbl_replay_file = nullptr;
  QToolButton* btn_replay_stop = nullptr;

 signals:
  void replayStarted();
  void replayEnded();

 private:
  void flushTick();
  void replayTick();
  /// Feeds blocks up to time `untilUs` (and at most `budgetMs` of work when positive).
  void feedUntil(uint64_t untilUs, int budgetMs);
  void finishIfAtEnd();
  void updateReplayBar();
  /// Microseconds per step of the position slider.
  uint64_t sliderUnitUs() const;
  void stopRecording(const QString& why);
  void openReplayDialog();
  /// The index is ready (or failed): starts the replay on the GUI thread.
  bool beginReplay(const QString& path, std::unique_ptr<orv::SessionReader> reader, bool ok,
                   const QString& error);
  void showIndexProgress();
  /// The cap box's value after an edit is finished: applied, once the user agreed to what it
  /// removes.
  void capEdited();

  QWidget& m_window;
  const AppState& m_state;
  LinkController& m_link;
  ReceivePath& m_receive;
  orv::SessionWriter m_writer;
  QElapsedTimer m_recClock;
  uint64_t m_recStartUs = 0;  // the file's start time
  QTimer m_flushTimer;
  int m_flushTicks = 0;
  int m_capMiB = kDefaultCapMiB;  // the cap in force (the box may hold an edit in progress)

  std::unique_ptr<orv::SessionReader> m_reader = std::make_unique<orv::SessionReader>();
  QString m_replayPath;
  bool m_replaying = false;
  bool m_playing = false;
  Speed m_speed = X1;
  uint64_t m_posUs = 0;  // replay clock
  size_t m_next = 0;     // next block to feed
  QTimer m_replayTimer;
  QElapsedTimer m_wall;  // wall time since the last tick
  std::vector<uint8_t> m_block;
  bool m_sliderHeld = false;
  QString m_reopenPort, m_reopenBaud;  // the link a replay closed, offered back at its end
  // Indexing in a worker.
  QThread* m_indexThread = nullptr;
  std::shared_ptr<std::atomic<bool>> m_indexCancel;
  std::shared_ptr<std::atomic<uint64_t>> m_indexDone, m_indexSize;
  QString m_indexPath;
  QTimer m_indexTimer;
};
