#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

#include "Uplink.h"

/// The eighteen PID rows in a plain text file that diffs well: a header line, then one row a
/// line, tab-separated: row number, name, P, I, D.
///
///   # orvgs PID set 1; program 1.4.0; board ORVEX-FC-407
///   1	ROL	150	20	300
///   ...
///
/// Lines starting with '#' after the header, and blank lines, are comments. Values are whole
/// numbers from -32768 to 65535 (what a PID box holds; both travel as 16 bits).
struct PidSet {
  struct Row {
    QString name;
    std::array<int32_t, 3> pid{};
  };
  std::array<Row, orv::kPidRows> rows{};
  QString program;  // version of the program that wrote it
  QString board;    // the board's hardware text, empty when unknown

  /// Row k (1 … 18) of PID frame n (1 … 6) as the uploader takes them.
  orv::PidFrameValues frameValues(int n) const;
  /// Whether row k (0 … 17) carries the same three values as in other, as the board stores them.
  bool sameValues(const PidSet& other, int k) const;
};

/// Why a file was refused: the line at fault (0: the file as a whole) and what is wrong.
struct PidFileError {
  enum class Kind {
    None,
    Unreadable,    // detail: the system's reason
    Empty,         // no bytes, or nothing but blank lines
    Foreign,       // the first line is not this program's header
    BadLine,       // not five tab-separated fields
    BadRow,        // detail: the row field
    DuplicateRow,  // detail: the row
    BadValue,      // detail: the value field
    MissingRows,   // detail: the rows missing, "4, 7"
    Unwritable,    // detail: the system's reason
  };
  Kind kind = Kind::None;
  int line = 0;
  QString detail;

  explicit operator bool() const { return kind != Kind::None; }
  QString english() const;
  QString chinese() const;
};

namespace PidSetFile {

constexpr int kMinValue = -32768;
constexpr int kMaxValue = 65535;

QByteArray format(const PidSet& set);
/// Fills *set only when the whole text is good.
PidFileError parse(const QByteArray& text, PidSet* set);
PidFileError load(const QString& path, PidSet* set);
/// Writes the whole file or nothing (the old file stays on failure).
PidFileError save(const QString& path, const PidSet& set);
/// A new dated file name for a backup in dataFolder's "pid-backups" folder (created).
QString backupPath(const QString& dataFolder);
/// The default name of row k (1 … 18), as the settings page shows it before any is typed.
QString defaultName(int row);

}  // namespace PidSetFile
