/*
 * Turns modsim's arguments into one LinkOptions per --link, and renders --help and the Markdown
 * tables from a single option table. options() pairs each option's name, value kind and help with
 * a setter. parseCommandLine finds an option by name and applies its setter to a defaults record
 * while no --link has been seen, or to the most recent link after that; each --link starts as a
 * copy of those defaults. The value parsers accept a text only when all of it is consumed and
 * within its bounds, and a false from any setter ends parsing with a "bad value" error. helpText
 * and optionTableMarkdown iterate the same table, so an entry added there is parsed, listed and
 * documented together.
 */
#include "modsim/simulatorcommandline.h"

#include "modsim/linelog.h"

#include <charconv>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>

namespace Modsim {

namespace {

// Decimal only, the whole text must be consumed and the result must reach lowest: "12" gives 12,
// while "12ms", "" and an out-of-range "99999999999" fail in from_chars, and "-1" with lowest 0
// parses but fails the bound.
bool parseCount(const std::string &text, int lowest, int &count)
{
    const char *end = text.data() + text.size();
    const auto [stop, fault] = std::from_chars(text.data(), end, count);
    return fault == std::errc() && stop == end && count >= lowest;
}

bool parseOptionalCount(const std::string &text, int lowest, std::optional<int> &count)
{
    // Parses into a local first, so the optional keeps its previous state when the text is
    // refused.
    int parsed = 0;
    if (!parseCount(text, lowest, parsed))
        return false;
    count = parsed;
    return true;
}

bool parseMilliseconds(const std::string &text, double &seconds)
{
    double milliseconds = 0;
    const char *end = text.data() + text.size();
    const auto [stop, fault] = std::from_chars(text.data(), end, milliseconds);
    // Milliseconds in decimal or exponent form, up to 1e7 (10000 s): "2.5" gives 0.0025 s.
    // !(milliseconds >= 0) refuses NaN as well as negatives, and "inf" parses but fails the upper
    // bound.
    if (fault != std::errc() || stop != end || !(milliseconds >= 0) || milliseconds > 1e7)
        return false;
    seconds = milliseconds / 1000;
    return true;
}

std::vector<std::string> splitList(const std::string &text)
{
    std::vector<std::string> items;
    std::istringstream list(text);
    // getline yields an empty item between two commas or before a leading comma, but none for a
    // trailing comma or an empty text: "a,,b" gives a, empty, b; "a," gives only a.
    for (std::string item; std::getline(list, item, ',');)
        items.push_back(item);
    return items;
}

bool parseAddresses(const std::string &text, std::set<std::uint16_t> &addresses)
{
    // Hex without a 0x prefix ("0x10" stops at the x and fails), and empty items fail. Addresses
    // are added to what the set already holds, so giving the option before --link and again after
    // it unites the lists, and duplicates collapse.
    for (const std::string &item : splitList(text)) {
        unsigned value = 0;
        const char *end = item.data() + item.size();
        const auto [stop, fault] = std::from_chars(item.data(), end, value, 16);
        if (item.empty() || fault != std::errc() || stop != end || value > 0xFFFF)
            return false;
        addresses.insert(std::uint16_t(value));
    }
    // An empty result fails, so at least one address must be given or already present.
    return !addresses.empty();
}

bool parseLoadNumbers(const std::string &text, std::set<int> &loads)
{
    // Decimal load numbers from 1; like the address lists, they add to the set rather than replace
    // it.
    for (const std::string &item : splitList(text)) {
        int load = 0;
        if (!parseCount(item, 1, load))
            return false;
        loads.insert(load);
    }
    return !loads.empty();
}

// Turns \r, \n, \t, \\ and \xHH into their bytes.
bool unescape(const std::string &text, std::string &bytes)
{
    // Unlike the sets, the output is replaced, so a repeated --ident or --stray-bytes keeps its
    // last value.
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        // A backslash as the last character has nothing to escape and refuses the text.
        if (++i == text.size())
            return false;
        switch (text[i]) {
        case 'r':
            bytes += '\r';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 't':
            bytes += '\t';
            break;
        case '\\':
            bytes += '\\';
            break;
        case 'x': {
            unsigned value = 0;
            const char *first = text.data() + i + 1;
            // Exactly two hex digits are required: the span is cut to at most two characters and
            // stop must land two past first, so "\x4" at the end or "\x4g" fails, while "\x0d" and
            // "\x0D" both give 0x0D.
            const auto [stop, fault] = std::from_chars(
                first, first + std::min<std::size_t>(2, text.size() - i - 1), value, 16);
            if (fault != std::errc() || stop != first + 2)
                return false;
            bytes += char(value);
            // Skips the two digits; the loop's ++i then moves past the second.
            i += 2;
            break;
        }
        // Any other escape letter refuses the whole text.
        default:
            return false;
        }
    }
    return true;
}

// One option: its name, the kind of value it takes (empty for a switch), what it
// does, and how it changes the options of a link. A setter returns false for a value
// it cannot take.
struct Option
{
    const char *name;
    // An empty string marks a switch: parseCommandLine tests *value to decide whether to take the
    // next argument, and both help outputs print the value kind only when it is non-empty.
    const char *value;
    // A std::string rather than a pointer, so entries can append their default through
    // defaultMilliseconds.
    std::string help;
    std::function<bool(LinkOptions &, const std::string &)> apply;
};

// --link is not in options() because it creates a link instead of setting one; parseCommandLine
// handles it by name, and both help outputs print this text before the table.
const char *const kLinkHelp = "serve a module behind the device link PATH";

// A default time in milliseconds, from the options a module starts with.
std::string defaultMilliseconds(double ModuleOptions::*time)
{
    char text[32];
    // Reads the member from a default-constructed ModuleOptions and prints it in milliseconds with
    // %g, so a default of 0.25 s appears as "; default 250".
    std::snprintf(text, sizeof text, "%g", ModuleOptions().*time * 1000);
    return std::string("; default ") + text;
}

const std::vector<Option> &options()
{
    // Built once, on first use; findOption returns pointers into it that stay valid, and its order
    // is the order of --help and of the Markdown table.
    static const std::vector<Option> table = {
        {"--ident", "TEXT",
         "answer the probe with TEXT (escapes \\r \\n \\t \\\\ \\xHH); default \"HLV K220 "
         "Module\\r\\n\"",
         [](LinkOptions &o, const std::string &v) { return unescape(v, o.module.identification); }},
        {"--silent", "", "answer nothing at all (a port without a module)",
         [](LinkOptions &o, const std::string &) { return o.module.silent = true; }},
        {"--mute-after", "N", "answer the first N frames, then nothing more",
         [](LinkOptions &o, const std::string &v) {
             // Lowest is 0 here, so 0 is taken; --hangup-after and --go-from-check need at least
             // 1.
             return parseOptionalCount(v, 0, o.module.muteAfterFrames);
         }},
        {"--no-reply-at", "LIST", "no answer to register reads at these hex addresses (0010,013A)",
         [](LinkOptions &o, const std::string &v) {
             return parseAddresses(v, o.module.noReplyAt);
         }},
        {"--short-replies", "",
         "send 3-byte answers (register values, read-back words) without their last byte",
         [](LinkOptions &o, const std::string &) { return o.module.shortReplies = true; }},
        {"--extra-bytes", "N", "send N bytes EE behind every answer",
         [](LinkOptions &o, const std::string &v) {
             return parseCount(v, 0, o.module.extraBytes);
         }},
        {"--reply-delay", "MS", "wait MS milliseconds between a frame's end and its answer",
         [](LinkOptions &o, const std::string &v) {
             return parseMilliseconds(v, o.replyDelaySeconds);
         }},
        {"--byte-gap", "MS", "leave MS milliseconds between answer bytes, each sent on its own",
         [](LinkOptions &o, const std::string &v) {
             return parseMilliseconds(v, o.byteGapSeconds);
         }},
        {"--paced", "",
         "pace both directions at 9600 baud, 8 data bits, 2 stop bits (1.146 ms a byte)",
         [](LinkOptions &o, const std::string &) { return o.paced = true; }},
        {"--hangup-after", "N",
         "close the device and remove the link after N frames, as if unplugged (50 ms after the "
         "last answer left)",
         [](LinkOptions &o, const std::string &v) {
             return parseOptionalCount(v, 1, o.hangupAfterFrames);
         }},
        {"--program-time", "MS",
         "the boot loader's programming time after a load end: a ready check before it has "
         "passed hears no \"go\"" +
             defaultMilliseconds(&ModuleOptions::programmingSeconds),
         [](LinkOptions &o, const std::string &v) {
             return parseMilliseconds(v, o.module.programmingSeconds);
         }},
        {"--reset-time", "MS",
         "the time a reset takes: bytes that arrive meanwhile are lost and logged as errors" +
             defaultMilliseconds(&ModuleOptions::resetSeconds),
         [](LinkOptions &o, const std::string &v) {
             return parseMilliseconds(v, o.module.resetSeconds);
         }},
        {"--save-time", "MS",
         "the time saving the registers takes: bytes that arrive meanwhile are lost and logged "
         "as errors" +
             defaultMilliseconds(&ModuleOptions::saveSeconds),
         [](LinkOptions &o, const std::string &v) {
             return parseMilliseconds(v, o.module.saveSeconds);
         }},
        {"--lenient-frames", "",
         "drop bytes outside a frame and take frames with wrong fixed bytes without logging "
         "errors",
         [](LinkOptions &o, const std::string &) {
             // Assigning false would itself be the lambda's result and read as a bad value, so
             // this switch clears the flag and returns true separately; the other switches assign
             // true and return that.
             o.module.reportFrameErrors = false;
             return true;
         }},
        {"--any-line-settings", "",
         "read every byte as sent whatever the line settings (by default the module reads "
         "them as a receiver at 9600,n,8,2 would, and takes only the probe with 1 stop bit)",
         [](LinkOptions &o, const std::string &) { return o.module.anyLineSettings = true; }},
        {"--go-from-check", "N", "say \"go\" only from the Nth ready check after a load on",
         [](LinkOptions &o, const std::string &v) {
             return parseCount(v, 1, o.module.goFromCheck);
         }},
        {"--no-go-after-load", "LIST",
         "never say \"go\" after these loads, counted from 1 in the session (3 or 1,3)",
         [](LinkOptions &o, const std::string &v) {
             return parseLoadNumbers(v, o.module.noGoAfterLoads);
         }},
        {"--no-go", "", "never say \"go\"",
         [](LinkOptions &o, const std::string &) { return o.module.noGo = true; }},
        {"--chatter-before-go", "N",
         "send N bytes of chatter (\"oG gO g-o\" over and over) before each \"go\"",
         [](LinkOptions &o, const std::string &v) {
             return parseCount(v, 0, o.module.chatterBeforeGo);
         }},
        {"--corrupt-word", "INDEX", "read back the word at INDEX (from 0) one higher than loaded",
         [](LinkOptions &o, const std::string &v) {
             // Index 0 is taken and names the first word.
             return parseOptionalCount(v, 0, o.module.corruptWordIndex);
         }},
        {"--corrupt-register", "LIST",
         "answer register reads at these hex addresses one higher than the register holds",
         [](LinkOptions &o, const std::string &v) {
             return parseAddresses(v, o.module.corruptAt);
         }},
        {"--stray-bytes", "TEXT",
         "send TEXT (escapes as --ident) a while after every answer, as line noise between "
         "commands; dropped when the tool sends first",
         [](LinkOptions &o, const std::string &v) {
             // A TEXT that is empty after its escapes is a bad value.
             return unescape(v, o.strayBytes) && !o.strayBytes.empty();
         }},
        {"--stray-delay", "MS", "the while for --stray-bytes; default 200",
         [](LinkOptions &o, const std::string &v) {
             return parseMilliseconds(v, o.strayDelaySeconds);
         }},
        {"--eeprom", "FILE", "keep saved registers in FILE, so that they survive a restart",
         [](LinkOptions &o, const std::string &v) {
             // The comma operator assigns and then yields true; an empty path fails, since
             // sharedFile treats an empty path as no file.
             return !v.empty() && (o.module.eepromPath = v, true);
         }},
        {"--log", "FILE", "record every byte and line event in FILE (format below)",
         [](LinkOptions &o, const std::string &v) { return !v.empty() && (o.logPath = v, true); }},
    };
    return table;
}

const Option *findOption(const std::string &name)
{
    // Exact match on the full name, so abbreviations and --name=value forms are unknown options;
    // --link is never found here.
    for (const Option &option : options()) {
        if (name == option.name)
            return &option;
    }
    return nullptr;
}

// Two devices cannot share a link, a log or an EEPROM file.
std::string sharedFile(const std::vector<LinkOptions> &links)
{
    // Returns the first clash found, or an empty text that parseCommandLine stores as its error,
    // meaning none.
    std::set<std::string> paths, logs, eeproms;
    for (const LinkOptions &link : links) {
        if (!paths.insert(link.path).second)
            return "the link " + link.path + " is given twice";
        // Paths are compared as written, and an empty log or EEPROM path means none and never
        // clashes. Options before the first --link are copied into every link, so a --log given
        // there clashes as soon as there are two links, hence the hint.
        if (!link.logPath.empty() && !logs.insert(link.logPath).second)
            return "two links cannot share the log " + link.logPath +
                   " (give --log after each --link)";
        if (!link.module.eepromPath.empty() && !eeproms.insert(link.module.eepromPath).second)
            return "two links cannot share the EEPROM file " + link.module.eepromPath;
    }
    return {};
}

// Breaks a text into lines of at most 80 columns, the later ones indented.
std::string wrapped(const std::string &text, std::size_t indent)
{
    // Splitting on whitespace collapses runs of spaces; column starts at indent because the caller
    // has already printed that many columns on the first line.
    std::istringstream words(text);
    std::string result;
    std::size_t column = indent;
    for (std::string word; words >> word;) {
        // A word wraps when it and its leading space would pass column 80; the first word on a
        // line never wraps, so a longer word overflows. With indent 27, each line holds 53 columns
        // of text.
        if (column > indent && column + 1 + word.size() > 80) {
            result += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (column > indent) {
            result += ' ';
            ++column;
        }
        result += word;
        column += word.size();
    }
    return result;
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string> &arguments)
{
    CommandLine line;
    LinkOptions defaults;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &name = arguments[i];
        // --help, --version and --markdown only set flags and scanning goes on, so a bad option
        // later still gives an error; once all arguments are accepted, these flags skip the link
        // requirement below.
        if (name == "--help" || name == "-h") {
            line.help = true;
            continue;
        }
        if (name == "--version") {
            line.version = true;
            continue;
        }
        if (name == "--markdown") {
            line.markdown = true;
            continue;
        }
        const Option *option = findOption(name);
        // findOption does not know --link, so only names that are neither --link nor in the table
        // are unknown.
        if (name != "--link" && !option) {
            line.error = "unknown option " + name + " (see modsim --help)";
            return line;
        }
        // The || keeps option, which is null for --link, from being read.
        const bool wantsValue = name == "--link" || *option->value;
        if (wantsValue && i + 1 == arguments.size()) {
            line.error = name + " needs a value";
            return line;
        }
        // The next argument is taken verbatim, even when it looks like an option: "--ident
        // --silent" sets the identification to "--silent".
        const std::string value = wantsValue ? arguments[++i] : std::string();
        if (name == "--link") {
            if (value.empty()) {
                line.error = "--link needs a path";
                return line;
            }
            // Each link starts as a copy of defaults; defaults changes only while no link exists,
            // so every link starts from the same options.
            line.links.push_back(defaults);
            line.links.back().path = value;
            continue;
        }
        LinkOptions &target = line.links.empty() ? defaults : line.links.back();
        // The first refused value ends parsing; the message names the option's value kind as what
        // it wants.
        if (!option->apply(target, value)) {
            line.error =
                "bad value for " + name + ": \"" + value + "\" (wants " + option->value + ")";
            return line;
        }
    }
    if (line.help || line.version || line.markdown)
        return line;
    // Without a link there is nothing to serve; otherwise the shared-file check decides, its empty
    // text meaning success.
    if (line.links.empty())
        line.error = "give at least one --link PATH (see modsim --help)";
    else
        line.error = sharedFile(line.links);
    return line;
}

std::string helpText()
{
    std::ostringstream text;
    text << "Usage: modsim --link PATH [options] [--link PATH [options]]...\n"
            "\n"
            "Stands in for a Holvar K series module on a pseudo-terminal. Each --link PATH\n"
            "creates a device (raw, no echo) and makes PATH a symbolic link to it; a tool\n"
            "opens PATH as it would a serial port. When all links exist one line\n"
            "\"modsim ready: PATH...\" is printed. SIGTERM or SIGINT removes the links and\n"
            "ends with status 0. Bad options end with status 2, a link that cannot be\n"
            "made with status 1.\n"
            "\n"
            "Options before the first --link apply to every link; options after a --link\n"
            "apply to that link only. Each link is a module of its own.\n"
            "\n"
            "  --link PATH              "
         << kLinkHelp << "\n";
    for (const Option &option : options()) {
        std::string usage = std::string(option.name) + (*option.value ? " " : "") + option.value;
        // Pads the usage to 25 columns with at least one space after it, so with the two leading
        // spaces the help starts at column 27, the indent given to wrapped; "--ident TEXT" (12
        // characters) gets 13 spaces.
        usage.resize(std::max<std::size_t>(usage.size() + 1, 25), ' ');
        text << "  " << usage << wrapped(option.help, 27) << "\n";
    }
    text << "  --help                   show this text\n"
            "  --version                show the version\n"
            "  --markdown               print the option table and the log format as Markdown\n"
            "                           (modsim/README.md holds them)\n"
            "\n"
            "The module: the register firmware answers the probe \"*?\" with its identification\n"
            "text, register reads in the context B2..C4 (even) / 00, 02, 04 with 3 bytes, and\n"
            "nothing else. A register never written holds controller, then address with the\n"
            "special function in its top nibble (B4/02 register 01FF: B421FF). \"*U\" then \"*#\"\n"
            "starts the boot loader, \"*B\" then \"*#\" the firmware again. After a load end the\n"
            "boot loader answers a ready check with \"go\" once its programming time has\n"
            "passed, then every further boot read with the next word of the last image.\n"
            "It is strict: what a module would refuse is logged as an error (see below).\n"
            "\n"
            "Log format (--log), one line per event, seconds on CLOCK_MONOTONIC:\n";
    for (const LogLineKind &kind : logLineKinds()) {
        // Each log kind is shown after the sample time 12.345678; padding to 27 plus the two
        // leading spaces puts the meaning at column 29, matching wrapped's indent.
        std::string example =
            std::string("12.345678 ") + kind.name + (*kind.example ? " " : "") + kind.example;
        example.resize(std::max<std::size_t>(example.size() + 1, 27), ' ');
        text << "  " << example << wrapped(kind.meaning, 29) << "\n";
    }
    return text.str();
}

std::string optionTableMarkdown()
{
    std::ostringstream text;
    text << "| Option | Effect |\n"
            "|---|---|\n"
            "| `--link PATH` | "
         << kLinkHelp << " |\n";
    // Rows carry the help unwrapped, with --link first and then the table in its order.
    for (const Option &option : options()) {
        text << "| `" << option.name << (*option.value ? " " : "") << option.value << "` | "
             << option.help << " |\n";
    }
    return text.str();
}

std::string logFormatMarkdown()
{
    std::ostringstream text;
    text << "| Log line | What |\n"
            "|---|---|\n";
    // Uses the same kinds and sample time as helpText, so --help and the Markdown describe the log
    // alike.
    for (const LogLineKind &kind : logLineKinds()) {
        text << "| `12.345678 " << kind.name << (*kind.example ? " " : "") << kind.example << "` | "
             << kind.meaning << " |\n";
    }
    return text.str();
}

} // namespace Modsim
