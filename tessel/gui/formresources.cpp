/*
 * Loads the windows' pictures and text notices from fixed Qt resource paths. Every call reads the
 * resource again, and nothing is cached.
 */
#include "tessel/gui/formresources.h"

#include <QFile>

namespace TesselWindow {

namespace {

QString notice(const QString &path)
{
    QFile file(path);
    // A missing or unreadable notice gives an empty string instead of an error. Its bytes are
    // decoded as UTF-8, and surrounding blank space is trimmed.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

} // namespace

namespace FormResources {

QPixmap logo()
{
    return QPixmap(QStringLiteral(":/tessel/images/logo.png"));
}

QPixmap picture()
{
    return QPixmap(QStringLiteral(":/tessel/images/picture.png"));
}

QPixmap windowIcon()
{
    return QPixmap(QStringLiteral(":/tessel/images/windowicon.png"));
}

QString splashNotice()
{
    return notice(QStringLiteral(":/tessel/notices/splash.txt"));
}

QString disclaimer()
{
    return notice(QStringLiteral(":/tessel/notices/disclaimer.txt"));
}

} // namespace FormResources

} // namespace TesselWindow
