/*
 * Finds the system information tool through two registry locations on Windows and launches it
 * detached; on other platforms every lookup fails, so StartSysInfo returns false. GetKeyValue does
 * each read-only lookup, and StartSysInfo tries the locations in order.
 */
#include "tessel/gui/systeminfo.h"

#include <QFileInfo>
#include <QProcess>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace TesselWindow {

bool GetKeyValue(const QString &KeyRoot, const QString &KeyName, const QString &SubKeyRef,
                 QString &KeyVal)
{
    // Cleared first, so every false return leaves KeyVal empty.
    KeyVal.clear();
#ifdef Q_OS_WIN
    // Opened for reading only: looking up a path must never create or change a key.
    if (KeyRoot != QLatin1String(LocalMachineKey))
        return false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<const wchar_t *>(KeyName.utf16()), 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    wchar_t buffer[1024] = {};
    DWORD type = 0;
    // A size in bytes, not characters; a longer value makes the query fail with ERROR_MORE_DATA,
    // and the function returns false.
    DWORD bytes = sizeof(buffer);
    const LONG read = RegQueryValueExW(key, reinterpret_cast<const wchar_t *>(SubKeyRef.utf16()),
                                       nullptr, &type, reinterpret_cast<BYTE *>(buffer), &bytes);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_SZ)
        return false;
    // The byte count can include one or more terminating NULs, so the text is cut at the first
    // one.
    QString text = QString::fromWCharArray(buffer, qsizetype(bytes / sizeof(wchar_t)));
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
    // The first location holds the tool's full path, which is started as it stands.
    if (GetKeyValue(QLatin1String(LocalMachineKey),
                    QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                    QStringLiteral("PATH"), path))
        return QProcess::startDetached(path, {});
    if (GetKeyValue(QLatin1String(LocalMachineKey),
                    QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                    QStringLiteral("MSINFO"), path)) {
        // The second location holds only a folder, so the file name is appended and the file's
        // existence is checked before it is started.
        path += QStringLiteral("\\MSINFO32.EXE");
        if (QFileInfo::exists(path))
            return QProcess::startDetached(path, {});
    }
    return false;
}

} // namespace TesselWindow
