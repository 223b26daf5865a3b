/*
 * Keeps working and saved register maps; a place absent from the working map reads as a value
 * computed from its address, and writes keep only 24 bits.
 */
#include "modsim/registerbank.h"

namespace Modsim {

bool RegisterBank::inContext(std::uint8_t controller, std::uint8_t specialFunction)
{
    const bool controllerKnown = controller >= 0xB2 && controller <= 0xC4 && controller % 2 == 0;
    const bool functionKnown =
        specialFunction == 0x00 || specialFunction == 0x02 || specialFunction == 0x04;
    return controllerKnown && functionKnown;
}

std::uint32_t RegisterBank::defaultValue(const RegisterAddress &where)
{
    // XOR, not addition: B4/02 register 01FF gives 01FF ^ 2000 = 21FF, then B40000 | 21FF =
    // B421FF.
    const std::uint32_t low = where.address ^ (std::uint32_t(where.specialFunction) << 12);
    return (std::uint32_t(where.controller) << 16) | (low & 0xFFFF);
}

std::uint32_t RegisterBank::value(const RegisterAddress &where) const
{
    const auto found = m_working.find(where);
    return found == m_working.end() ? defaultValue(where) : found->second;
}

void RegisterBank::write(const RegisterAddress &where, std::uint32_t value)
{
    m_working[where] = value & 0xFFFFFF;
}

void RegisterBank::load(const RegisterMap &saved)
{
    m_saved = saved;
    m_working = saved;
}

} // namespace Modsim
