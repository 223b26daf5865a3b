/*
 * Reads and writes the register map as text, one register a line in four hexadecimal fields. load
 * parses into a fresh map and replaces the caller's only when every line is valid, so a bad file
 * leaves registers unchanged; store writes a temporary file and renames it over the path.
 */
#include "modsim/eepromfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace Modsim {

namespace {

bool parseHex(const std::string &text, std::size_t digits, std::uint32_t &value)
{
    // Each field must have exactly its width in digits, so "1FF" as a four-digit address fails;
    // both letter cases are accepted.
    if (text.size() != digits)
        return false;
    value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        value = value * 16 + digit;
    }
    return true;
}

bool parseLine(const std::string &line, RegisterAddress &where, std::uint32_t &value)
{
    std::istringstream fields(line);
    std::string controller, function, address, data, rest;
    // Exactly four whitespace-separated fields: a fifth one, however short, makes the line
    // invalid.
    if (!(fields >> controller >> function >> address >> data) || (fields >> rest))
        return false;
    std::uint32_t c, s, a;
    if (!parseHex(controller, 2, c) || !parseHex(function, 2, s) || !parseHex(address, 4, a) ||
        !parseHex(data, 6, value))
        return false;
    where = {std::uint8_t(c), std::uint8_t(s), std::uint16_t(a)};
    return true;
}

} // namespace

bool EepromFile::load(RegisterMap &registers, std::string &error) const
{
    std::ifstream in(m_path);
    if (!in) {
        // A missing file returns true without touching registers.
        if (errno == ENOENT)
            return true;
        error = "cannot read the EEPROM file " + m_path + ": " + std::strerror(errno);
        return false;
    }
    RegisterMap read;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Strips a carriage return so files with CRLF line ends parse.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only a "#" in the first column marks a comment; an indented one falls through to the
        // parser and fails.
        if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#')
            continue;
        RegisterAddress where;
        std::uint32_t value;
        if (!parseLine(line, where, value)) {
            error = "EEPROM file " + m_path + " line " + std::to_string(number) +
                    " is not \"CC SS AAAA VVVVVV\": " + line;
            return false;
        }
        // A register listed twice keeps the value of its later line.
        read[where] = value;
    }
    // Reaching end of file sets eof and fail but not bad, so only a real read error stops here.
    if (in.bad()) {
        error = "cannot read the EEPROM file " + m_path;
        return false;
    }
    registers = std::move(read);
    return true;
}

bool EepromFile::store(const RegisterMap &registers, std::string &error) const
{
    const std::string temporary = m_path + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "# modsim EEPROM: controller, special function, register, value\n";
        char line[32];
        // Each line is formatted as two, two, four and six upper-case digits, matching the widths
        // parseLine requires.
        for (const auto &[where, value] : registers) {
            std::snprintf(line, sizeof line, "%02X %02X %04X %06X\n", where.controller,
                          where.specialFunction, where.address, unsigned(value));
            out << line;
        }
        out.flush();
        if (!out) {
            error = "cannot write the EEPROM file " + temporary;
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), m_path.c_str()) != 0) {
        error = "cannot replace the EEPROM file " + m_path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace Modsim
