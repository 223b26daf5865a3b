#pragma once

#include "modsim/bootloader.h"
#include "modsim/bytes.h"
#include "modsim/framereader.h"
#include "modsim/lineformat.h"
#include "modsim/moduleoptions.h"
#include "modsim/registerbank.h"

#include <optional>
#include <string>
#include <vector>

namespace Modsim {

// A frame the module took and what it answered (empty: nothing).
struct Exchange
{
    Bytes frame;
    Bytes answer;
};

// Something the module received that a module would refuse: a byte outside a frame, a
// frame with wrong fixed bytes, a byte during a reset, a character sent with the wrong
// line settings. A tool that causes one has a fault.
struct ReceiveError
{
    double time;
    std::string text;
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

    // Takes one byte that arrived at `time`, sent with `format`; returns the exchange
    // when it ends a frame.
    std::optional<Exchange> receive(std::uint8_t byte, double time,
                                    const LineFormat &format = kModuleLineFormat);
    // The same for several bytes arriving together.
    std::vector<Exchange> receive(const Bytes &bytes, double time,
                                  const LineFormat &format = kModuleLineFormat);

    // Problems of the simulator met since the last call (an EEPROM file that could not
    // be written).
    std::vector<std::string> takeWarnings();
    // What was received that a module would refuse, since the last call.
    std::vector<ReceiveError> takeErrors();

    int framesTaken() const { return m_framesTaken; }
    bool bootModeFlag() const { return m_bootModeFlag; }
    bool inBootLoader() const { return m_inBootLoader; }
    const RegisterBank &registers() const { return m_registers; }
    const BootLoader &bootLoader() const { return m_bootLoader; }
    const ModuleOptions &options() const { return m_options; }

private:
    std::optional<std::uint8_t> readCharacter(std::uint8_t byte, double time,
                                              const LineFormat &format);
    bool takesFrame(const Bytes &frame, Grammar grammar, double time);
    void busyFor(double seconds, double time, const char *what);
    void reportError(double time, std::string text);
    Bytes answer(const Bytes &frame, double time);
    Bytes firmwareAnswer(const Bytes &frame, double time);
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
    // A character of the frame being received came with one stop bit.
    bool m_frameHasOneStopBit = false;
    // Until when the module is restarting or saving, and which.
    double m_busyUntil = 0;
    double m_busySince = 0;
    const char *m_busyWith = "";
    std::vector<std::string> m_warnings;
    std::vector<ReceiveError> m_errors;
};

} // namespace Modsim
