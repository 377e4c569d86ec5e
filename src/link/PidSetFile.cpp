/*
 * Turns a PidSet into a tab-separated text file and back, and describes why a file was refused.
 * format writes the header with optional program and board parts, a column comment, then one line
 * per row. parse reads that shape back, checks each row number and value, and fills the caller's
 * set only once every row was seen exactly once. load reads at most 1 MiB for parse; save goes
 * through QSaveFile so a failed write keeps the old file.
 */
#include "PidSetFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace {

// parse accepts any first line that starts with this text, so the parts format appends after it do
// not disturb the check.
const QString kHeader = QStringLiteral("# orvgs PID set 1");

// Decimal only, after trimming: "  150 " gives 150, while "0x10", an empty field or "70000" fail.
bool parseValue(const QString& text, int32_t* out) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok, 10);
  if (!ok || v < PidSetFile::kMinValue || v > PidSetFile::kMaxValue) return false;
  *out = v;
  return true;
}

}  // namespace

orv::PidFrameValues PidSet::frameValues(int n) const {
  orv::PidFrameValues v{};
  if (n < 1 || n > orv::kPidFrames) return v;
  for (int k = 0; k < orv::kPidValuesPerFrame; ++k) v[k] = rows[3 * (n - 1) + k / 3].pid[k % 3];
  return v;
}

bool PidSet::sameValues(const PidSet& other, int k) const {
  for (int c = 0; c < 3; ++c)
    if (orv::wireValue16(rows[k].pid[c]) != orv::wireValue16(other.rows[k].pid[c])) return false;
  return true;
}

QString PidFileError::english() const {
  // The prefix is used only by the kinds that point at a line, and only when line is above 0.
  const QString at = line > 0 ? QStringLiteral("line %1: ").arg(line) : QString();
  switch (kind) {
    case Kind::None:
      return {};
    case Kind::Unreadable:
      return QStringLiteral("cannot read the file: %1").arg(detail);
    case Kind::Empty:
      return QStringLiteral("the file is empty");
    case Kind::Foreign:
      return at + QStringLiteral("not a PID set file (the first line must start with \"%1\")")
                      .arg(kHeader);
    case Kind::BadLine:
      return at + QStringLiteral("expected five tab-separated fields: row, name, P, I, D");
    case Kind::BadRow:
      return at + QStringLiteral("bad row number \"%1\" (1 to 18)").arg(detail);
    case Kind::DuplicateRow:
      return at + QStringLiteral("row %1 given twice").arg(detail);
    case Kind::BadValue:
      return at + QStringLiteral("bad value \"%1\" (whole numbers from %2 to %3)")
                      .arg(detail)
                      .arg(PidSetFile::kMinValue)
                      .arg(PidSetFile::kMaxValue);
    case Kind::MissingRows:
      return at + QStringLiteral("rows missing: %1").arg(detail);
    case Kind::Unwritable:
      return QStringLiteral("cannot write the file: %1").arg(detail);
  }
  return {};
}

QString PidFileError::chinese() const {
  const QString at = line > 0 ? QStringLiteral("第%1行：").arg(line) : QString();
  switch (kind) {
    case Kind::None:
      return {};
    case Kind::Unreadable:
      return QStringLiteral("无法读取文件：%1").arg(detail);
    case Kind::Empty:
      return QStringLiteral("文件是空的");
    case Kind::Foreign:
      return at + QStringLiteral("不是PID参数文件（第一行应以“%1”开头）").arg(kHeader);
    case Kind::BadLine:
      return at + QStringLiteral("应有以制表符分隔的五项：行号、名称、P、I、D");
    case Kind::BadRow:
      return at + QStringLiteral("行号“%1”无效（1～18）").arg(detail);
    case Kind::DuplicateRow:
      return at + QStringLiteral("第%1组参数重复").arg(detail);
    case Kind::BadValue:
      return at + QStringLiteral("数值“%1”无效（%2～%3的整数）")
                      .arg(detail)
                      .arg(PidSetFile::kMinValue)
                      .arg(PidSetFile::kMaxValue);
    case Kind::MissingRows:
      return at + QStringLiteral("缺少第%1组参数").arg(detail);
    case Kind::Unwritable:
      return QStringLiteral("无法写入文件：%1").arg(detail);
  }
  return {};
}

namespace PidSetFile {

QString defaultName(int row) {
  static const char* const kFirst[] = {"ROL", "PIT", "YAW", "ALT", "POS"};
  // row must be at least 1; rows 1 to 5 have fixed names and later rows get "PID" and the number,
  // so row 7 gives "PID7".
  return row <= 5 ? QString::fromLatin1(kFirst[row - 1]) : QStringLiteral("PID%1").arg(row);
}

QByteArray format(const PidSet& set) {
  QString header = kHeader;
  // Each part follows "; ", the separator parse splits the header on.
  if (!set.program.isEmpty()) header += QStringLiteral("; program ") + set.program;
  if (!set.board.isEmpty()) header += QStringLiteral("; board ") + set.board;
  QString text = header + QLatin1Char('\n');
  text += QStringLiteral("# row\tname\tP\tI\tD\n");
  for (int k = 0; k < orv::kPidRows; ++k) {
    // A name is one field: tabs and line breaks in it become spaces.
    QString name = set.rows[k].name;
    for (QChar& c : name)
      if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
        c = QLatin1Char(' ');
    // Row numbers are written 1-based, and values as plain decimals that parseValue reads back.
    text += QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                .arg(k + 1)
                .arg(name)
                .arg(set.rows[k].pid[0])
                .arg(set.rows[k].pid[1])
                .arg(set.rows[k].pid[2]);
  }
  return text.toUtf8();
}

PidFileError parse(const QByteArray& bytes, PidSet* out) {
  using Kind = PidFileError::Kind;
  QString text = QString::fromUtf8(bytes);
  // A leading byte-order mark is dropped so the header check sees the header text first.
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  const QStringList lines = text.split(QLatin1Char('\n'));
  if (text.trimmed().isEmpty()) return {Kind::Empty, 0, {}};
  PidSet set;
  int lineNo = 0;
  bool headerSeen = false;
  std::array<bool, orv::kPidRows> seen{};
  for (QString line : lines) {
    ++lineNo;
    // Lines are split on '\n' only, so Windows line ends leave a '\r', which is chopped here.
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (!headerSeen) {
      // Blank lines before the header are skipped, but a '#' line there is Foreign unless it
      // starts with the header.
      if (line.trimmed().isEmpty()) continue;
      if (!line.startsWith(kHeader)) return {Kind::Foreign, lineNo, {}};
      headerSeen = true;
      // "# orvgs PID set 1; program 1.4.0; board X" gives program "1.4.0" and board "X"; the first
      // part matches neither prefix.
      for (const QString& part : line.split(QLatin1Char(';'))) {
        const QString p = part.trimmed();
        if (p.startsWith(QLatin1String("program ")))
          set.program = p.mid(8).trimmed();
        else if (p.startsWith(QLatin1String("board ")))
          set.board = p.mid(6).trimmed();
      }
      continue;
    }
    if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#'))) continue;
    const QStringList f = line.split(QLatin1Char('\t'));
    // A name holding a tab would split into six fields, which is why format turns tabs in names
    // into spaces.
    if (f.size() != 5) return {Kind::BadLine, lineNo, {}};
    bool ok = false;
    const int row = f[0].trimmed().toInt(&ok, 10);
    if (!ok || row < 1 || row > orv::kPidRows) return {Kind::BadRow, lineNo, f[0]};
    // The second occurrence of a row is the one reported, with its line.
    if (seen[row - 1]) return {Kind::DuplicateRow, lineNo, QString::number(row)};
    seen[row - 1] = true;
    PidSet::Row& r = set.rows[row - 1];
    r.name = f[1].trimmed();
    for (int c = 0; c < 3; ++c)
      if (!parseValue(f[2 + c], &r.pid[c])) return {Kind::BadValue, lineNo, f[2 + c]};
  }
  QStringList missing;
  for (int k = 0; k < orv::kPidRows; ++k)
    if (!seen[k]) missing << QString::number(k + 1);
  // A file cut short shows as missing rows at its end.
  if (!missing.isEmpty()) return {Kind::MissingRows, lineNo, missing.join(QStringLiteral(", "))};
  *out = set;
  return {};
}

PidFileError load(const QString& path, PidSet* set) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {PidFileError::Kind::Unreadable, 0, f.errorString()};
  // A PID set is a few hundred bytes: anything much larger is no such file.
  const QByteArray bytes = f.read(1 << 20);
  if (f.error() != QFileDevice::NoError)
    return {PidFileError::Kind::Unreadable, 0, f.errorString()};
  return parse(bytes, set);
}

PidFileError save(const QString& path, const PidSet& set) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {PidFileError::Kind::Unwritable, 0, f.errorString()};
  f.write(format(set));
  // commit replaces the target only when every write succeeded; otherwise the old file stays.
  if (!f.commit()) return {PidFileError::Kind::Unwritable, 0, f.errorString()};
  return {};
}

QString backupPath(const QString& dataFolder) {
  QDir dir(dataFolder);
  dir.mkpath(QStringLiteral("pid-backups"));
  // The milliseconds in the local-time name keep two backups made within one second apart.
  return dir.filePath(QStringLiteral("pid-backups/pid-") +
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
                      QStringLiteral(".txt"));
}

}  // namespace PidSetFile
