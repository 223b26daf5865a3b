#pragma once

#include "bootloader.h"
#include "bytes.h"
#include "framereader.h"
#include "moduleoptions.h"
#include "registerbank.h"

#include <optional>
#include <string>
#include <vector>

namespace modsim {

// A frame the module took and what it answered (empty: nothing).
struct Exchange
{
    Bytes frame;
    Bytes answer;
};

// The simulated amplifier module, byte in, bytes out. It runs the register firmware
// after power-up; the boot-mode frame ("*U") followed by a reset starts the boot
// loader instead, and the normal-mode frame ("*B") followed by a reset returns to the
// firmware. Time is whatever monotonic seconds the caller uses; it only matters for
// the boot loader's programming time.
class Module
{
public:
    explicit Module(ModuleOptions options = {});
    // The boot loader refers to the options inside: a module stays where it was made.
    Module(const Module &) = delete;
    Module &operator=(const Module &) = delete;

    // Reads the saved registers from the EEPROM file, if one is set. Call once, before
    // the first byte; false says why the file cannot be used.
    bool loadEeprom(std::string &error);

    // Takes one byte that arrived at `time`; returns the exchange when it ends a frame.
    std::optional<Exchange> receive(std::uint8_t byte, double time);
    // The same for several bytes arriving together.
    std::vector<Exchange> receive(const Bytes &bytes, double time);

    // Problems met since the last call (an EEPROM file that could not be written).
    std::vector<std::string> takeWarnings();

    int framesTaken() const { return m_framesTaken; }
    bool bootModeFlag() const { return m_bootModeFlag; }
    bool inBootLoader() const { return m_inBootLoader; }
    const RegisterBank &registers() const { return m_registers; }
    const BootLoader &bootLoader() const { return m_bootLoader; }
    const ModuleOptions &options() const { return m_options; }

private:
    Bytes answer(const Bytes &frame, double time);
    Bytes firmwareAnswer(const Bytes &frame);
    Bytes bootLoaderAnswer(const Bytes &frame, double time);
    Bytes identification() const;
    // "go", behind the chatter the options ask for.
    Bytes goAnswer() const;
    Bytes wordAnswer(std::uint32_t word) const;
    Bytes withFaults(Bytes answer) const;
    void reset();
    void save();

    ModuleOptions m_options;
    FrameReader m_reader;
    RegisterBank m_registers;
    BootLoader m_bootLoader;
    bool m_bootModeFlag = false;
    bool m_inBootLoader = false;
    int m_framesTaken = 0;
    std::vector<std::string> m_warnings;
};

} // namespace modsim
