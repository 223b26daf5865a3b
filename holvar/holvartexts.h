/*
 * Holds the program's fixed wording as compile-time Latin-1 constants, so each command builds its
 * help, usage errors, port states and verdicts from one place. A text containing %1, %2 and so on
 * is a template, filled with QString::arg in order of the numbers.
 */
#pragma once

#include <QLatin1String>

// The command-line program's own texts. What it prints of the tools' work comes from
// their cores and their texts files; these are only the words around it.
namespace Holvar::HolvarText {

using L = QLatin1String;

// Also replaces the program file's path in each command's usage line, so the help reads "holvar
// COMMAND".
inline constexpr L ProgramName("holvar");
// The exit statuses listed here must agree with the values of ExitStatus. The help gives them as
// numbers, so a changed value must be changed here too.
inline constexpr L ProgramDescription(
    "Holvar K series module tools on the command line.\n\n"
    "Commands:\n"
    "  ports     the COM map, COM1 to COM16, and what is on each port\n"
    "  run       runs a script or a .cfg file against the module\n"
    "  test      the manufacturing test of a .cfg file, ending with OK or FAIL\n"
    "  dump      the module's registers as a script (or a .cfg file)\n"
    "  diff      the registers that differ between two scripts or .cfg files\n"
    "  convert   a script to a .cfg file or back\n"
    "  update    updates the firmware of one module or of several at once\n"
    "  records   the station's records: list, show, export, sync, report\n"
    "  serve     the line's yield and traceability dashboard in the browser\n\n"
    "'holvar help COMMAND' or 'holvar COMMAND --help' describes a command.\n"
    "Exit status: 0 success, 1 the module answered but failed (or the inputs differ),\n"
    "2 usage error, 3 bad input file, 4 no module reachable, 5 the module's result\n"
    "stands but its station record could not be stored, 130 interrupted.\n"
    "test, run and update leave a station record of each module's run (--serial gives\n"
    "the unit serial it carries).");

inline constexpr L PortsDescription("Lists COM1 to COM16: the device of each and its state.");
inline constexpr L RunDescription("Runs a script or a .cfg file as EXECUTE does.");
inline constexpr L TestDescription(
    "Runs the manufacturing test's load of a .cfg file; the last line is OK or FAIL.");
inline constexpr L
    DumpDescription("Reads the module's registers into a script (a .cfg file when -o names one).");
inline constexpr L
    DiffDescription("Lists the registers that differ: context, address, value in A, value in B.");
inline constexpr L
    ConvertDescription("Converts a script to a .cfg file or back, by the extension of OUT.");
inline constexpr L
    UpdateDescription("Blanks, loads and verifies the module's firmware with IMAGE.");

// Option descriptions appear in the help beside the option's names.
inline constexpr L PortOption("COMn or a device path; without it the module is searched for");
inline constexpr L PortsOption("a port to update (COMn or a device path); may be repeated");
inline constexpr L SerialOption("the unit serial, kept in the station record of the run");
inline constexpr L
    SerialsOption("the unit serial of the module; once per --port, paired in the order given");
inline constexpr L JsonOption("one JSON object on standard output instead of the lines");
inline constexpr L ProbeOption("also send the probe and show the identification text");
// The default this text names must match DumpController, which the dump command gives the parser
// as the option's default value; the same holds for the next text and DumpSpecialFunction.
inline constexpr L ControllerOption("controller address for the dump (default B4)");
inline constexpr L SfrOption("special function for the dump (default 00)");
inline constexpr L OutputOption("write the dump to FILE (.cfg through the configuration writer)");
inline constexpr L AllOption("update every port where a module answers the probe");
inline constexpr L
    ImagesOption("folder of usb_zero.enc and usb_burn.enc (default: the current folder)");

inline constexpr L HelpOption("shows this help");
inline constexpr L NoProgressOption("draws no progress line on the terminal");
inline constexpr L OperatorOption("the operator's name, kept in the station record of the run");
inline constexpr L
    DumpJsonOption("one JSON object on standard output: the registers read (with -o FILE as well)");
inline constexpr L DiffJsonOption("one JSON object on standard output: the registers that differ");

// Default values of the dump's --controller and --sfr options. Like a value the user gives, each
// default must be exactly two hexadecimal digits to pass the dump's check.
inline constexpr L DumpController("B4");
inline constexpr L DumpSpecialFunction("00");

// Port states in `holvar ports`.
inline constexpr L Absent("absent");
// Each port state is a fixed word, except InUseBy, whose %1 is filled by the caller.
inline constexpr L Present("present");
inline constexpr L Held("held by another program");
inline constexpr L NotPermitted("not permitted");
inline constexpr L LostState("lost");
inline constexpr L InUseBy("in use by another program (%1)");
// %1 names what could not be opened. The hint is meant for Debian systems, where the dialout group
// governs serial ports.
inline constexpr L
    DialoutHint("not permitted to open %1: on Debian, add yourself to the dialout group "
                "(sudo adduser $USER dialout) and log in again");
inline constexpr L NoAnswer("no answer");
inline constexpr L AnsweredNotAModule("answered \"%1\", which is not a module's identification");
inline constexpr L NoDevice("absent: there is no such device");
inline constexpr L OpensNoAnswer("the port opens, but no module answered on it");
// Skipped and NotUpdated each take three arguments, filled left to right.
inline constexpr L Skipped("%1 (%2): skipped, %3");
inline constexpr L NotUpdated("%1 (%2): not updated, %3");

// Problems holvar reports itself, on standard error.
inline constexpr L UnknownCommand("unknown command '%1'");
inline constexpr L TryHelp("Try 'holvar --help'.");
inline constexpr L TryCommandHelp("Try 'holvar %1 --help'.");
inline constexpr L NeedsFiles("'%1' needs %2");
inline constexpr L LeftOver("'%1' takes %2; left over: %3");
// Filled by repeatedOption with the option's name and its dashes, for example "--output given more
// than once: give it once".
inline constexpr L OptionOnce("%1 given more than once: give it once");
inline constexpr L BadPortName("'%1' is neither COM1 to COM16 nor a device path");
inline constexpr L NotADevice("'%1' is neither COM1 to COM16 nor an existing device path");
// The dump command uses this for a --controller or --sfr value that is not two hex digits. %1 is
// the value as given, for example "B4X".
inline constexpr L BadContextValue("'%1' is not a two-digit hexadecimal value");
inline constexpr L NoModuleFound("no module answers on any port");
inline constexpr L ReadsAsNothing("%1: holds no script lines");
inline constexpr L CannotRead("%1: cannot be read: %2");
// This text and the next three have no file name of their own. Each is worded as a reason that
// follows one, as CannotRead's %2 does.
inline constexpr L InputTooLarge("it is larger than %1 bytes, far more than any script or file "
                                 "of the tools");
inline constexpr L NoSuchFile("there is no such file");
inline constexpr L IsFolder("it is a folder, not a file");
inline constexpr L NotRegular("it is not a regular file (a device or a pipe)");
inline constexpr L StandardInput("standard input");
inline constexpr L StandardOutput("standard output");
inline constexpr L CannotWrite("%1: cannot be written: %2");
inline constexpr L InterruptedBeforeVerdict("interrupted before the verdict");
// The dump command says this on standard error when -o names a file but the dump did not succeed.
// %1 is that file, which is left as it was.
inline constexpr L DumpNotSaved("%1: not written, the dump did not complete");
// The dump command rejects --json together with -o -, because both would write to standard output.
inline constexpr L JsonAndDashOutput("--json and -o - both write to standard output: give one");
// Takes the port in %1 and the register where replies stopped in %2.
inline constexpr L StoppedAnswering("the module on %1 stopped answering: no register from %2 on "
                                    "replied for as long as the probe waits; the dump ends");
inline constexpr L NotWrittenRejected("%1: not written, a line was rejected");
inline constexpr L OnLine("%1:%2: %3");
inline constexpr L WideField("%1 field %2 has more than %3 digits; %4 is used");
inline constexpr L ScriptRefused("%1: refused, nothing was sent");
inline constexpr L StrictOption("a field longer than its width is bad input (nothing is sent)");
inline constexpr L NoImageGiven("'update' needs IMAGE");
inline constexpr L PortsOrAll("give --port or --all, not both");
// %1 is how many times --serial was given and %2 how many modules there are.
inline constexpr L SerialsForPorts("--serial given %1 times for %2 modules: give one --serial "
                                   "for each --port, in the same order");
inline constexpr L SerialsWithAll("--serial pairs with --port: with --all the modules are "
                                  "not known before they answer; name their ports");
inline constexpr L SerialTwice("--serial %1 given twice: each module is a unit of its own");
inline constexpr L SerialOnce("--serial given %1 times: the run has one module, give it once");
inline constexpr L EmptySerial("--serial needs a unit serial that is not empty");
inline constexpr L PortOnce("--port given %1 times: the run has one module, give it once");
inline constexpr L OperatorOnce("--operator given more than once: give it once");
inline constexpr L EmptyOperator("--operator needs a name that is not empty");
inline constexpr L VersionAlone("%1 takes nothing after it: '%2'");
inline constexpr L NoHelpFor("no command '%1' to describe");
inline constexpr L InterruptedRun("interrupted");
inline constexpr L OnlyInA("only in A");
inline constexpr L OnlyInB("only in B");

// The verdicts in the JSON objects and the update summary.
inline constexpr L Passed("passed");
// statusWord returns this for ModuleFailed, Usage and RecordNotStored alike.
inline constexpr L Failed("failed");
// BadInput, NoModule and Interrupted each have their own word in statusWord, separate from Failed.
inline constexpr L BadInputVerdict("bad input");
inline constexpr L Unreachable("unreachable");
inline constexpr L Interrupted("interrupted");

} // namespace Holvar::HolvarText
