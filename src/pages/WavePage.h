#pragma once
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>

#include "PageHost.h"
#include "PagingScrollBar.h"
#include "WaveChart.h"
#include "WaveSettings.h"

class QBoxLayout;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

/// What the data waveform page and the timed waveform page share: the chart `chart1`, the
/// tool strip, paging, zoom, show-all, read-out, chart files and the settings file. A subclass
/// supplies the sample counter, the zoom factors and the head of the strip.
class WavePage : public QWidget {
  Q_OBJECT
 public:
  WavePage(PageHost& host, const QString& settingsFile, QWidget* parent);
  ~WavePage() override;

  /// WAVE_XCNT and WAVE_ZOOM[20] of the page.
  virtual int32_t& waveXcnt() = 0;
  virtual float* waveZoom() = 0;

  // Operations that the settings dialog and the main window use.
  void Pagenum_change();
  /// Main window's close query: undo any zoom, then write the settings file.
  void FormCloseQuery(QObject* sender, bool& canClose);
  /// Clear command: empty all curves, counter to 0, undo any zoom.
  virtual void clearWaves();
  void Waveset_load();
  bool Waveset_save(std::string* error = nullptr);

  // Handlers of the chart and the strip (public so that tests and the dialog can drive them).
  void scr_wave_bChange();
  void chart1Zoom();
  void chart1UndoZoom();
  void btn_chart_showallClick();
  void btn_showvalClick();
  void btn_chart_saveClick();
  void btn_chart_readClick();
  void btn_chart_fullscreenClick();
  void btn_chart_setClick();
  void chart1DblClick();
  void chart1ClickSeries(int curve, Qt::KeyboardModifiers mods);
  void chart1MouseMove(double x, double y);
  void chart1MouseLeave();

  /// The chart's memory use against its budget, for the settings dialog.
  QString memoryText() const;
  /// Once the chart's store stops taking samples for its memory budget: says so once in the
  /// log and in `lbl_wave_memory`; after a clear the label goes again. Run by the follow step.
  void checkMemoryBudget();

  /// Saves under `path` with the extension forced to ".tee"; false with *error on failure.
  bool saveChart(const QString& path, QString* error = nullptr);
  /// Loads `path` (extension forced to ".tee") and re-pages; on failure the chart stays as it
  /// was and a message box tells why.
  bool loadChart(const QString& path, QString* error = nullptr);

  QString settingsPath() const;
  /// "WAVE(" + date + "-" + time + ").tee" with every "/" and ":" turned into ".".
  static QString defaultChartFileName(const QString& shortDate, const QString& longTime);
  /// The same for now, in the system's short date and long time forms.
  static QString defaultChartFileName();
  /// The name with its extension replaced by (or extended with) ".tee".
  static QString withTeeExtension(const QString& path);
  /// Windows colour values (0x00BBGGRR), as the settings files hold them.
  static QColor colorFromWin(uint32_t v);
  static uint32_t colorToWin(const QColor& c);

  bool WAVE_SHOWALL = false;
  int WAVE_PAGENUM = 1500;

  WaveChart* chart1 = nullptr;
  QLineEdit* val_x = nullptr;
  QLineEdit* val_y = nullptr;
  PagingScrollBar* scr_wave_b = nullptr;
  QSpinBox* RzNumericEdit_wave_pagenum = nullptr;
  QPushButton* btn_showval = nullptr;
  QPushButton* btn_chart_save = nullptr;
  QPushButton* btn_chart_read = nullptr;
  QPushButton* btn_chart_showall = nullptr;
  QPushButton* btn_chart_fullscreen = nullptr;
  QPushButton* btn_chart_set = nullptr;
  QLabel* lbl_wave_memory = nullptr;  // shown while the chart's memory budget is used up

 protected:
  /// Builds the chart and the strip; `lead` goes at the strip's left end.
  void buildUi(const QList<QWidget*>& lead);
  /// Creation steps after the widgets exist: settings, then the first window.
  void initPaging();
  /// The follow step's rule: keep the window on the newest sample, else repaint.
  void follow();
  /// Largest X over the twenty curves (0 when they are empty).
  double largestX() const;
  void showError(const QString& text);
  bool eventFilter(QObject* watched, QEvent* event) override;

  virtual QDialog* createSettingsDialog() = 0;
  virtual bool storesDrawTime() const { return false; }
  virtual void loadExtra(const orv::WaveSettings&) {}
  /// A chart file has replaced the curves and the counter.
  virtual void chartLoaded() {}
  virtual void saveExtra(orv::WaveSettings&) {}

  PageHost& m_host;
  QBoxLayout* m_layout = nullptr;  // chart above strip; subclasses may add below

 private:
  QString m_settingsFile;
  bool m_memoryReported = false;
};
