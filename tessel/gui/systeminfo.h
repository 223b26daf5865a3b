#pragma once

#include <QString>

namespace TesselWindow {

// The About window's System Info: the system information tool is found through the
// registry, where one exists, and launched in its own window.

inline constexpr char LocalMachineKey[] = "HKEY_LOCAL_MACHINE";

// Reads the text value SubKeyRef of the registry key KeyName under the root KeyRoot,
// asking for read access only. On success KeyVal holds the text, cut at its first NUL,
// and the result is true; a missing key or value, a value that is not text, or a
// platform without a registry gives false and an empty KeyVal.
bool GetKeyValue(const QString &KeyRoot, const QString &KeyName, const QString &SubKeyRef,
                 QString &KeyVal);

// Launches the system information tool. False when it cannot be found or started; the
// caller then tells the operator.
bool StartSysInfo();

} // namespace TesselWindow
