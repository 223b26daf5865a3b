#pragma once

#include "modsim/module.h"

#include <initializer_list>
#include <string>

namespace Modsim::testing {

inline Bytes bytes(std::initializer_list<int> values)
{
    Bytes result;
    for (int value : values)
        result.push_back(std::uint8_t(value));
    return result;
}

inline Bytes bytes(const std::string &text)
{
    return Bytes(text.begin(), text.end());
}

// Options of a module whose reset and save take no time: for tests of what frames do
// rather than of when the module takes them.
inline ModuleOptions instant(ModuleOptions options = {})
{
    options.resetSeconds = 0;
    options.saveSeconds = 0;
    return options;
}

// Everything the module answers to these bytes, arriving at `time`, sent with `format`.
inline Bytes answerTo(Module &module, const Bytes &received, double time = 0,
                      const LineFormat &format = kModuleLineFormat)
{
    Bytes answer;
    for (const Exchange &exchange : module.receive(received, time, format))
        answer.insert(answer.end(), exchange.answer.begin(), exchange.answer.end());
    return answer;
}

inline Bytes readFrame(int controller, int function, int address)
{
    return bytes({'*', 'R', controller, function, address >> 8, address & 0xFF, 0});
}

inline Bytes writeFrame(int controller, int function, int address, std::uint32_t value)
{
    return bytes({'*', 'W', controller, function, address >> 8, address & 0xFF,
                  int(value >> 16) & 0xFF, int(value >> 8) & 0xFF, int(value) & 0xFF});
}

inline Bytes saveFrame(int controller)
{
    return bytes({'*', 'W', controller, 0x80, 0, 0, 0, 0, 0});
}

inline Bytes word(std::uint32_t value)
{
    return bytes({int(value >> 16) & 0xFF, int(value >> 8) & 0xFF, int(value) & 0xFF});
}

inline const Bytes kBootRead = bytes({'*', 'R', 0x88, 0, 0, 0});

// Boot mode and a reset: the boot loader runs.
inline void enterBootLoader(Module &module)
{
    answerTo(module, bytes("*U*#"));
}

// One image load as the upgrade tool sends it, ending at `time`.
inline void loadImage(Module &module, std::initializer_list<std::uint32_t> words, double time)
{
    Bytes frames = bytes({'*', 'x', 0x88, 0, 0});
    for (std::uint32_t value : words) {
        frames.push_back('*');
        frames.push_back('y');
        const Bytes three = word(value);
        frames.insert(frames.end(), three.begin(), three.end());
    }
    frames.push_back('*');
    frames.push_back('z');
    answerTo(module, frames, time);
}

} // namespace Modsim::testing
