/*
 * Simulates the module one byte at a time. A byte is first refused while a reset or save keeps the
 * module busy, then checked against the line settings, then fed to the frame reader. A finished
 * frame that takesFrame accepts is counted, answered by answer() and passed through withFaults.
 * answer handles the frames both programs share and hands the rest to the firmware or the boot
 * loader by m_inBootLoader, which changes only in reset(), where it takes the flag set by 'U' and
 * 'B'. Refusals and EEPROM warnings pile up until takeErrors and takeWarnings drain them.
 */
#include "modsim/module.h"

#include "modsim/eepromfile.h"
#include "modsim/hextext.h"
#include "modsim/receiver.h"

#include <cstdio>
#include <utility>

namespace Modsim {

namespace {

constexpr std::uint8_t kBootDevice = 0x88;
constexpr std::uint8_t kSaveFunction = 0x80;

// For example, 0x12 and 0x34 give 0x1234.
std::uint16_t address(std::uint8_t high, std::uint8_t low)
{
    return std::uint16_t(high << 8 | low);
}

// A 24-bit value: 0x01, 0x02, 0x03 give 0x010203.
std::uint32_t word(std::uint8_t high, std::uint8_t middle, std::uint8_t low)
{
    return std::uint32_t(high) << 16 | std::uint32_t(middle) << 8 | low;
}

// Three decimals: 1.8 gives "1.800 s".
std::string seconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", value);
    return text;
}

const char *programName(Grammar grammar)
{
    return grammar == Grammar::RegisterFirmware ? "the register firmware" : "the boot loader";
}

// What the frame reader dropped, in words.
std::string strayText(const Bytes &dropped, Grammar grammar)
{
    // A two-byte drop starting with '*' is treated as a frame opener whose command letter the
    // current program does not know.
    if (dropped.size() == 2 && dropped[0] == '*')
        return hexText(dropped) + " begins no frame " + programName(grammar) + " knows";
    return (dropped.size() == 1 ? "byte " : "bytes ") + hexText(dropped) + " outside a frame";
}

} // namespace

// m_bootLoader is built from the member m_options, which is declared first and so is already
// initialised.
Module::Module(ModuleOptions options) : m_options(std::move(options)), m_bootLoader(m_options) {}

bool Module::loadEeprom(std::string &error)
{
    // Without a file the registers keep whatever RegisterBank starts with.
    if (m_options.eepromPath.empty())
        return true;
    RegisterMap saved;
    if (!EepromFile(m_options.eepromPath).load(saved, error))
        return false;
    m_registers.load(saved);
    return true;
}

std::optional<Exchange> Module::receive(std::uint8_t byte, double time, const LineFormat &format)
{
    // A busy byte never reaches the frame reader. For example, after a reset at t = 10 with 1.8 s,
    // a byte at 11.0 is reported as 0.800 s into the reset.
    if (time < m_busyUntil) {
        reportError(time, "byte " + hexText({byte}) + " arrived " + seconds(time - m_busySince) +
                              " into the module's " + m_busyWith + ", which takes " +
                              seconds(m_busyUntil - m_busySince));
        return std::nullopt;
    }
    const std::optional<std::uint8_t> character = readCharacter(byte, time, format);
    if (!character)
        return std::nullopt;

    const Grammar grammar = m_inBootLoader ? Grammar::BootLoader : Grammar::RegisterFirmware;
    // This is evaluated before take, so inFrame() says whether this byte continues a frame. A
    // frame keeps the flag once any of its characters had one stop bit; a byte that does not
    // continue a frame resets it.
    m_frameHasOneStopBit = (m_reader.inFrame() && m_frameHasOneStopBit) || format.stopBits < 2;
    FrameReader::Taken taken = m_reader.take(*character, grammar);
    // Dropped bytes are reported even when the same byte also completes a frame.
    if (!taken.dropped.empty() && m_options.reportFrameErrors)
        reportError(time, strayText(taken.dropped, grammar));
    if (!taken.frame || !takesFrame(*taken.frame, grammar, time))
        return std::nullopt;
    // Only accepted frames are counted, muted ones included.
    ++m_framesTaken;
    Bytes answer = this->answer(*taken.frame, time);
    return Exchange{std::move(*taken.frame), withFaults(std::move(answer))};
}

std::vector<Exchange> Module::receive(const Bytes &bytes, double time, const LineFormat &format)
{
    std::vector<Exchange> exchanges;
    // Every byte gets the same time and format.
    for (std::uint8_t byte : bytes) {
        if (auto exchange = receive(byte, time, format))
            exchanges.push_back(std::move(*exchange));
    }
    return exchanges;
}

std::optional<std::uint8_t> Module::readCharacter(std::uint8_t byte, double time,
                                                  const LineFormat &format)
{
    if (m_options.anyLineSettings)
        return byte;
    const std::optional<std::uint8_t> read = receiveCharacter(byte, format);
    // A lost character yields nothing; a misread one is reported but is still used.
    if (!read)
        reportError(time, "byte " + hexText({byte}) + " sent at " + format.text() +
                              " was lost: the module listens at " + kModuleLineFormat.text());
    else if (*read != byte)
        reportError(time, "byte " + hexText({byte}) + " sent at " + format.text() + " arrived as " +
                              hexText({*read}));
    return read;
}

bool Module::takesFrame(const Bytes &frame, Grammar grammar, double time)
{
    // The tools probe with their port's first settings, one stop bit; they work at two.
    if (!m_options.anyLineSettings && m_frameHasOneStopBit && frame[1] != '?') {
        reportError(time, "frame " + hexText(frame) +
                              " came with 1 stop bit and was not taken: only the probe may, "
                              "the module works at " +
                              kModuleLineFormat.text());
        return false;
    }
    if (m_options.reportFrameErrors) {
        // Wrong fixed bytes are reported, yet the frame is still taken.
        const std::string wrong = FrameReader::wrongFixedBytes(frame, grammar);
        if (!wrong.empty())
            reportError(time, "frame " + hexText(frame) + ": " + wrong);
    }
    return true;
}

void Module::busyFor(double seconds, double time, const char *what)
{
    // A zero or negative time leaves any earlier busy window in place.
    if (seconds <= 0)
        return;
    m_busySince = time;
    m_busyUntil = time + seconds;
    m_busyWith = what;
}

void Module::reportError(double time, std::string text)
{
    m_errors.push_back({time, std::move(text)});
}

std::vector<ReceiveError> Module::takeErrors()
{
    return std::exchange(m_errors, {});
}

std::vector<std::string> Module::takeWarnings()
{
    return std::exchange(m_warnings, {});
}

Bytes Module::answer(const Bytes &frame, double time)
{
    // Both programs in the module know these.
    switch (frame[1]) {
    // The reset answers nothing and starts the busy window. 'U' and 'B' only set the flag, which
    // takes effect at the next reset.
    case '?':
        return identification();
    case '#':
        reset();
        busyFor(m_options.resetSeconds, time, "reset");
        return {};
    case 'U':
        m_bootModeFlag = true;
        return {};
    case 'B':
        m_bootModeFlag = false;
        return {};
    }
    return m_inBootLoader ? bootLoaderAnswer(frame, time) : firmwareAnswer(frame, time);
}

Bytes Module::firmwareAnswer(const Bytes &frame, double time)
{
    switch (frame[1]) {
    case 'R': {
        const RegisterAddress where{frame[2], frame[3], address(frame[4], frame[5])};
        // An out-of-context read or a noReplyAt address gets no answer. A corruptAt read adds one
        // within 24 bits: 0xFFFFFF answers 0.
        if (!RegisterBank::inContext(where.controller, where.specialFunction) ||
            m_options.noReplyAt.contains(where.address))
            return {};
        const std::uint32_t held = m_registers.value(where);
        return wordAnswer(m_options.corruptAt.contains(where.address) ? (held + 1) & 0xFFFFFF
                                                                      : held);
    }
    case 'W': {
        // The save frame is a write with 0x80 for the special function.
        if (frame[3] == kSaveFunction) {
            save();
            busyFor(m_options.saveSeconds, time, "save");
            return {};
        }
        const RegisterAddress where{frame[2], frame[3], address(frame[4], frame[5])};
        if (RegisterBank::inContext(where.controller, where.specialFunction))
            m_registers.write(where, word(frame[6], frame[7], frame[8]));
        return {};
    }
    }
    return {};
}

Bytes Module::bootLoaderAnswer(const Bytes &frame, double time)
{
    switch (frame[1]) {
    case 'x':
        // Only an 'x' frame carrying 0x88, 0, 0 begins a load; any other 'x' frame is ignored.
        if (frame[2] == kBootDevice && frame[3] == 0 && frame[4] == 0)
            m_bootLoader.beginLoad();
        return {};
    case 'y':
        m_bootLoader.loadWord(word(frame[2], frame[3], frame[4]));
        return {};
    case 'z':
        m_bootLoader.endLoad(time);
        return {};
    case 'R': {
        // The read-back needs device 0x88 and zero bytes; an answer kind other than Go or Word
        // means silence.
        if (frame[2] != kBootDevice || frame[3] != 0 || frame[4] != 0 || frame[5] != 0)
            return {};
        const BootLoader::Answer answer = m_bootLoader.read(time);
        if (answer.kind == BootLoader::Answer::Go)
            return goAnswer();
        if (answer.kind == BootLoader::Answer::Word)
            return wordAnswer(answer.word);
        return {};
    }
    }
    return {};
}

Bytes Module::identification() const
{
    return Bytes(m_options.identification.begin(), m_options.identification.end());
}

Bytes Module::goAnswer() const
{
    // sizeof counts the terminator. With 10 bytes of chatter and a length of 9, the answer is "oG
    // gO g-oo" followed by "go".
    constexpr std::size_t chatterLength = sizeof(kChatter) - 1;
    Bytes answer;
    for (int i = 0; i < m_options.chatterBeforeGo; ++i)
        answer.push_back(std::uint8_t(kChatter[std::size_t(i) % chatterLength]));
    answer.push_back('g');
    answer.push_back('o');
    return answer;
}

Bytes Module::wordAnswer(std::uint32_t value) const
{
    // The high byte comes first, and shortReplies drops the low one.
    Bytes answer{std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value)};
    if (m_options.shortReplies)
        answer.pop_back();
    return answer;
}

Bytes Module::withFaults(Bytes answer) const
{
    // m_framesTaken is already incremented here: with N = 2, the third frame sees 3 > 2 and is
    // muted.
    const bool muted = m_options.muteAfterFrames && m_framesTaken > *m_options.muteAfterFrames;
    // Filler bytes are added only to a non-empty answer.
    if (answer.empty() || m_options.silent || muted)
        return {};
    answer.insert(answer.end(), std::size_t(m_options.extraBytes), kExtraByte);
    return answer;
}

void Module::reset()
{
    m_registers.restore();
    m_bootLoader.reset();
    // The boot-mode flag becomes the running program only here.
    m_inBootLoader = m_bootModeFlag;
}

void Module::save()
{
    m_registers.save();
    // The registers are saved in memory whether or not a file is set; a failed file write becomes
    // a warning, not a receive error.
    if (m_options.eepromPath.empty())
        return;
    std::string error;
    if (!EepromFile(m_options.eepromPath).store(m_registers.saved(), error))
        m_warnings.push_back(error);
}

} // namespace Modsim
