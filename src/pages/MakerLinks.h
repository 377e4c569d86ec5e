#pragma once
#include <QString>

namespace orv {
/// The maker's web site and shop, as the log, the banner and the logo buttons name them.
inline QString makerWebUrl() { return QStringLiteral("https://www.orvex.example/"); }
inline QString makerShopUrl() { return QStringLiteral("https://shop.orvex.example/"); }
}  // namespace orv
