#include "systeminfo.h"

#include <QFileInfo>
#include <QProcess>
#include <QSettings>

bool GetKeyValue(const QString &KeyRoot, const QString &KeyName, const QString &SubKeyRef,
                 QString &KeyVal)
{
    KeyVal.clear();
#ifdef Q_OS_WIN
    // QSettings only reads here; nothing is ever written to these keys.
    const QSettings key(KeyRoot + QLatin1Char('\\') + KeyName, QSettings::NativeFormat);
    if (key.status() != QSettings::NoError || !key.contains(SubKeyRef))
        return false;
    const QVariant value = key.value(SubKeyRef);
    if (value.typeId() != QMetaType::QString)
        return false;
    QString text = value.toString();
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    KeyVal = text;
    return true;
#else
    Q_UNUSED(KeyRoot)
    Q_UNUSED(KeyName)
    Q_UNUSED(SubKeyRef)
    return false;
#endif
}

bool StartSysInfo()
{
    QString path;
    if (GetKeyValue(QLatin1String(LocalMachineKey),
                    QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                    QStringLiteral("PATH"), path))
        return QProcess::startDetached(path, {});
    if (GetKeyValue(QLatin1String(LocalMachineKey),
                    QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                    QStringLiteral("MSINFO"), path)) {
        path += QStringLiteral("\\MSINFO32.EXE");
        if (QFileInfo::exists(path))
            return QProcess::startDetached(path, {});
    }
    return false;
}
