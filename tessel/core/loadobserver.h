#pragma once

#include "records/record.h"

#include <QString>

// What the manufacturing test tells whoever keeps account of its loads: the start, the
// module found, each register it wrote, validated or read, and the end with the log as the
// operator saw it. Every member does nothing by default, so a load without an account runs
// exactly as one with it.
class LoadObserver
{
public:
    virtual ~LoadObserver() = default;

    virtual void loadStarted(const QString &configPath) { Q_UNUSED(configPath) }
    // The module that answered the scan: its port number, device and identification text.
    virtual void moduleFound(int comPort, const QString &device, const QString &identification)
    {
        Q_UNUSED(comPort)
        Q_UNUSED(device)
        Q_UNUSED(identification)
    }
    // The SKU from the configuration file's "$" line.
    virtual void skuRead(const QString &sku) { Q_UNUSED(sku) }
    // One W, V or R line as it ran; heard outside a load too, where it counts for nothing.
    virtual void registerChecked(const Records::Check &check) { Q_UNUSED(check) }
    // The load's end. Returns why its account could not be kept, or an empty text.
    virtual QString loadEnded(Records::Outcome outcome, Records::Verdict verdict,
                              const QString &error, const QString &log)
    {
        Q_UNUSED(outcome)
        Q_UNUSED(verdict)
        Q_UNUSED(error)
        Q_UNUSED(log)
        return {};
    }

    // The id of the account of the load or run in progress or last ended; empty if none.
    virtual QString recordId() const { return {}; }

    // The observer that keeps no account.
    static LoadObserver &none()
    {
        static LoadObserver quiet;
        return quiet;
    }
};
