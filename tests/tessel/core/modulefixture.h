#pragma once

#include "link/wait.h"
#include "tests/support/modsimprocess.h"
#include "tests/tessel/core/utilityfixture.h"

// The logic against a simulated module on COM3 (COM1, COM2 and the others absent).
class ModuleTest : public UtilityTest
{
protected:
    // Starts the module with the given modsim options and runs the start-up scan.
    bool connectModule(const QStringList &options = {})
    {
        if (!startModule(modsim, options))
            return false;
        utility.load();
        return utility.port().PortOpen();
    }

    bool startModule(ModsimProcess &process, const QStringList &options = {})
    {
        ports.map(3, ports.devicePath("COM3"));
        return process.start(ports.devicePath("COM3"), options);
    }

    // The frames the module took, once at least `count` have arrived (the probe first).
    QList<QByteArray> frames(int count = 0)
    {
        Link::waitUntil(2.0, cancellation, [&] { return modsim.receivedFrames().size() >= count; });
        return modsim.receivedFrames();
    }

    ModsimProcess modsim;
};

inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray array;
    for (int value : values)
        array.append(char(value));
    return array;
}
