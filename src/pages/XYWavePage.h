#pragma once
#include <QString>
#include <QWidget>

#include "PageHost.h"
#include "Telemetry.h"

class QComboBox;
class QPushButton;
class QSpinBox;
class QTimer;
class Wave2Plot;

/// The "二维波形" page: while started, plots the chosen Y value against the chosen X value at
/// the chosen refresh frequency, keeping the chosen number of points.
class XYWavePage : public QWidget {
  Q_OBJECT
 public:
  explicit XYWavePage(PageHost& host, QWidget* parent = nullptr);

  void RzButton1Click();
  /// One plotting step: takes the current X and Y values.
  void tim_plotTimer();
  bool running() const;
  /// The 32 value names of both drop-downs.
  static const QStringList& valueNames();
  /// Current value of a name from the list; false for any other text.
  static bool valueOf(const QString& name, const orv::Telemetry& t, double* value);

  Wave2Plot* cht1 = nullptr;
  QComboBox* RzComboBox1 = nullptr;
  QComboBox* RzComboBox2 = nullptr;
  QSpinBox* RzNumericEdit1 = nullptr;
  QSpinBox* RzNumericEdit2 = nullptr;
  QPushButton* RzButton1 = nullptr;
  QTimer* tim_plot = nullptr;

 private:
  void applyRate();
  PageHost& m_host;
};
