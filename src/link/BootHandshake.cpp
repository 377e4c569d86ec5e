/*
 * Runs the boot-loader handshake through the shared BootLinkState. begin sets the state to 1, and
 * each step sends one burst until the state leaves 1 or the count reaches kMaxBursts, then resets
 * both. The static helpers send the reply and turn fixed-size text fields into shown strings.
 */
#include "BootHandshake.h"

#include "AnsiCodec.h"
#include "LinkServices.h"

void BootHandshake::begin() {
  m_boot.BOOT_LINK_STATE = 1;
  AddLog(QStringLiteral("开始连接飞控..."));
}

bool BootHandshake::step() {
  // Example: if no answer comes, steps 1 to 1000 each send a burst, and step 1001 resets and
  // returns false.
  if (m_boot.BOOT_LINK_STATE == 1 && m_boot.BOOT_LINK_COUNT < kMaxBursts) {
    SendHexText("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", true);
    ++m_boot.BOOT_LINK_COUNT;
    return true;
  }
  m_boot.BOOT_LINK_STATE = 0;
  m_boot.BOOT_LINK_COUNT = 0;
  return false;
}

void BootHandshake::answer() {
  SendHexText("BBBBBBBBBBBBBBBBBBBB", true);
  AddLog(QStringLiteral("连接飞控成功!!!"));
}

namespace {
/// A boot-loader text from its fixed-size field: boot loaders pad short texts with NUL bytes,
/// which are no characters to show.
QString shownText(const uint8_t* chars, size_t n) {
  QByteArray bytes(reinterpret_cast<const char*>(chars), qsizetype(n));
  // Every NUL is removed, inner ones too; bareText cuts only trailing NULs and blanks.
  bytes.replace('\0', QByteArray());
  return orv::fromAnsi(bytes);
}
}  // namespace

QString BootHandshake::boardInfoText(const uint8_t* chars, size_t n) {
  return QStringLiteral("硬件信息：") + shownText(chars, n);
}

QString BootHandshake::bootInfoText(const uint8_t* chars, size_t n) {
  return QStringLiteral("BOOT信息：") + shownText(chars, n);
}

QString BootHandshake::bareText(const uint8_t* chars, size_t n) {
  QString t = orv::fromAnsi(reinterpret_cast<const char*>(chars), qsizetype(n));
  while (!t.isEmpty() && (t.back() == QChar(0) || t.back().isSpace())) t.chop(1);
  return t;
}
