#pragma once

#include <QString>

// The maker's pages on the web: the home page and the support page.
namespace MakerPages {
inline const QString MakerName = QStringLiteral("Quarvel Software");
inline const QString Home = QStringLiteral("https://github.com/quarvel/qvsafe");
inline const QString Support = QStringLiteral("https://github.com/quarvel/qvsafe/issues");
} // namespace MakerPages
