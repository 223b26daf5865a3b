#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace Modsim {

// How the simulated module behaves, faults included. The defaults are a healthy module.
struct ModuleOptions
{
    // The probe's answer; the tools look for "HLV" in it.
    std::string identification = "HLV K220 Module\r\n";

    // Answers nothing at all: a port with no module behind it.
    bool silent = false;
    // Answers the first N frames, then nothing more (frames are still taken).
    std::optional<int> muteAfterFrames;
    // Register reads at these addresses get no answer.
    std::set<std::uint16_t> noReplyAt;
    // Register reads at these addresses answer one higher than the register holds.
    std::set<std::uint16_t> corruptAt;
    // Three-byte answers (register values, read-back words) lose their last byte.
    bool shortReplies = false;
    // Filler bytes (kExtraByte) sent behind every answer.
    int extraBytes = 0;

    // Read-back index (0-based) whose word comes back wrong: one higher, modulo 24 bits.
    std::optional<int> corruptWordIndex;
    // "go" only from this ready check after a load on (1: the first).
    int goFromCheck = 1;
    // Loads, counted from 1 in the session, after which "go" never comes.
    std::set<int> noGoAfterLoads;
    // The boot loader never says "go".
    bool noGo = false;
    // Bytes of chatter (kChatter over and over) the boot loader sends before its "go".
    int chatterBeforeGo = 0;
    // The module's own times, each just under the wait the tools keep after the frame,
    // so that a tool that shortens a wait fails.
    // After a load end the boot loader programs its EEPROM; a ready check before this
    // has passed gets no answer. The upgrade tool asks 3 s after the update's load end.
    double programmingSeconds = 2.8;
    // A reset restarts the module: what arrives meanwhile is lost. The upgrade tool
    // waits 2 s after a reset, the register utility 4 s.
    double resetSeconds = 1.8;
    // Saving the registers in the EEPROM: what arrives meanwhile is lost. The register
    // utility waits 2 s after the save frame.
    double saveSeconds = 1.8;

    // Bytes outside a frame and frames with wrong fixed bytes are reported as errors
    // (Module::takeErrors); false takes them quietly, as a lenient module would.
    bool reportFrameErrors = true;
    // The receiver reads every character as sent, whatever the line settings; false
    // reads them as a real receiver at 9600,n,8,2 does (receiver.h), and takes frames
    // other than the probe only with two stop bits.
    bool anyLineSettings = false;

    // File that keeps the saved registers across runs; empty keeps them in memory only.
    std::string eepromPath;
};

// The filler byte of ModuleOptions::extraBytes.
inline constexpr std::uint8_t kExtraByte = 0xEE;

// The chatter of ModuleOptions::chatterBeforeGo: g, o, G and O next to one another in
// every order but the one that reads "go", also where it repeats.
inline constexpr char kChatter[] = "oG gO g-o";

} // namespace Modsim
