#pragma once

#include <QString>

namespace Link {

// Who holds a serial device's lock file, the way the port's library locks a device it
// opens (a "LCK.." file in the system's lock folder, else the temporary folder): "process
// 1234, holvar", or empty when no lock of a live process is found. A port that will not
// open because another program has it then says so, instead of a permission error that
// sends the operator to the dialout group.
QString portLockHolder(const QString &device);

} // namespace Link
