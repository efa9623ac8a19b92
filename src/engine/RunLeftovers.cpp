#include "engine/RunLeftovers.h"

#include "platform/PartFile.h"
#include "platform/StaleFiles.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace RunLeftovers {

bool isLeftoverName(const QByteArray& name)
{
    // The zip writer's sibling of the archive, and libzip's temporary file beside that (name + "." + six letters).
    static const QRegularExpression packing(u"^\\.qvb[0-9a-f]{1,6}(\\.[0-9A-Za-z]{6})?$"_s);
    // The open-file tool's copy: the place, "_new(", the date, the seconds since midnight and a random number.
    static const QRegularExpression tool(u"^.+_new\\([0-9]{10,21}\\)$"_s);
    if (PartFile::isPartFileName(name))
        return true;
    if (!name.startsWith(".qvb") && !name.endsWith(')'))
        return false; // most names, without decoding them
    const QString text = QString::fromUtf8(name);
    return packing.match(text).hasMatch() || tool.match(text).hasMatch();
}

void remove(const QString& folder)
{
    StaleFiles::removeUnheld(folder, isLeftoverName);
}

} // namespace RunLeftovers
