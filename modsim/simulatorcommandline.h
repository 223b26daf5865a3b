#pragma once

#include "modsim/linkoptions.h"

#include <string>
#include <vector>

namespace Modsim {

// What the command line asks for. Options before the first --link apply to every
// link; options after a --link apply to that link alone.
struct CommandLine
{
    std::vector<LinkOptions> links;
    bool help = false;
    bool version = false;
    // Print the option table and the log format as Markdown.
    bool markdown = false;
    // Empty when the command line can be served; otherwise what is wrong with it.
    std::string error;
};

// Reads the arguments that follow the program name.
CommandLine parseCommandLine(const std::vector<std::string> &arguments);

// The text of modsim --help: every option, the per-link rule and the log format.
std::string helpText();

// The option table and the log format as Markdown tables, as modsim/README.md holds
// them: the README takes them from here (modsim --markdown), never by hand.
std::string optionTableMarkdown();
std::string logFormatMarkdown();

} // namespace Modsim
