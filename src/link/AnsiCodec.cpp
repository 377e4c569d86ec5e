/*
 * Converts between QString and the system's 8-bit encoding with a fresh converter on each call, so
 * no partial state carries over between calls.
 */
#include "AnsiCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace orv {

QByteArray toAnsi(const QString& text) {
  QStringEncoder enc(QStringConverter::System);
  return enc.encode(text);
}

QString fromAnsi(const QByteArray& bytes) { return fromAnsi(bytes.constData(), bytes.size()); }

QString fromAnsi(const char* data, qsizetype n) {
  QStringDecoder dec(QStringConverter::System);
  return dec.decode(QByteArrayView(data, n));
}

}  // namespace orv
