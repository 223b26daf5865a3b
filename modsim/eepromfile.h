#pragma once

#include "modsim/registerbank.h"

#include <string>

namespace Modsim {

// The saved registers in a text file, so that they survive a restart of the simulator.
// One register a line: controller, special function, register address and value in
// hexadecimal, "B4 00 01FF 123456". Blank lines and lines starting with "#" are passed over.
class EepromFile
{
public:
    explicit EepromFile(std::string path) : m_path(std::move(path)) {}

    // A missing file is an EEPROM that was never saved. A file that cannot be read or
    // holds a line that is not a register gives false and says why in error.
    bool load(RegisterMap &registers, std::string &error) const;

    // Writes a new file next to the old one and renames it over, so that a failed
    // write never leaves half a file.
    bool store(const RegisterMap &registers, std::string &error) const;

    const std::string &path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace Modsim
