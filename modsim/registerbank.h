#pragma once

#include <compare>
#include <cstdint>
#include <map>

namespace Modsim {

// Where a register lives: controller address, special function, register address.
struct RegisterAddress
{
    std::uint8_t controller = 0;
    std::uint8_t specialFunction = 0;
    std::uint16_t address = 0;

    auto operator<=>(const RegisterAddress &) const = default;
};

// Register values (24 bits) by place; a place that is missing holds its default value.
using RegisterMap = std::map<RegisterAddress, std::uint32_t>;

// The register firmware's registers: the working set that reads and writes use, and
// the saved set in the EEPROM that a reset brings back.
class RegisterBank
{
public:
    // The register context the firmware answers in: controllers B2 to C4 in steps of
    // two, special functions 00, 02 and 04.
    static bool inContext(std::uint8_t controller, std::uint8_t specialFunction);

    // Content of a register that was never written or saved: the controller byte, then
    // the register address with the special function added in its top nibble. So B4/00
    // register 01FF holds B401FF, B4/02 register 01FF holds B421FF.
    static std::uint32_t defaultValue(const RegisterAddress &where);

    std::uint32_t value(const RegisterAddress &where) const;
    void write(const RegisterAddress &where, std::uint32_t value);

    // Save copies the working registers to the EEPROM, restore (a reset) copies back.
    void save() { m_saved = m_working; }
    void restore() { m_working = m_saved; }

    const RegisterMap &saved() const { return m_saved; }
    // Puts registers into the EEPROM and the working set, as at power-up.
    void load(const RegisterMap &saved);

private:
    RegisterMap m_working;
    RegisterMap m_saved;
};

} // namespace Modsim
