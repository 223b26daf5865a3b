#pragma once

#include <QLatin1String>

// Every text the register utility shows or logs, in one place and exactly as the
// operator has always seen it: leading and trailing blanks and the old misspellings
// ("Opent", "Reseting", "EEprom") are part of the log format that engineers and
// production scripts read, so they must not be "corrected".
namespace Tessel::Texts {

// The context boxes as the main window opens them (the command line starts from them too).
inline constexpr QLatin1String ControllerStart("B2");
inline constexpr QLatin1String SpecialFunctionStart("00");

using L = QLatin1String;

inline constexpr L LineEnd("\r\n");

// Start-up and S&can Port.
inline constexpr L ScanningAtStart(" Scanning COM Ports ");
inline constexpr L ScanningFromMenu(" Scanning COM Ports");
// One in the command box for every port the scan tries.
inline constexpr L PortTried("*");
inline constexpr L PortFoundOn("USB port found on COM");
inline constexpr L NotConnected(" Com Port Not Connected");
inline constexpr L FailedAtStart("Failed to connect with the USB port to the K Module.");
inline constexpr L FailedOnScan("Failed to connect with the USB port Module.");
inline constexpr L CheckPower("Check for Power and correct cable connection");
// The module's device vanished while the port was open; %1 is the COM number.
inline constexpr L ConnectionLost(" Connection to COM%1 lost");

// Field parsing and the register context.
inline constexpr L Marker(" <------- ");
inline constexpr L InvalidCharController(" Invalid Character In Controller Address");
inline constexpr L InvalidControllerSelected(" Invalid Controller Address Selected");
inline constexpr L InvalidCharSfr(" Invalid Character In SFR Value");
inline constexpr L InvalidSfrSelected(" Invalid SFR Value Selected ");
inline constexpr L MissingComma(" Missing Comma Between Register and Data");
inline constexpr L InvalidCharRegisterField(" Invalid Character in Register Field");
inline constexpr L InvalidCharDataField(" Invalid Character in Data Field");

// Register operations.
inline constexpr L InvalidCharRegisterValue(" Invalid Character in Register Value ");
inline constexpr L InvalidBaseAddress("Invalid Base Address or Special Function Address");
inline constexpr L PortNotOpen(" Com Port is not Opent ");
inline constexpr L NoReply(" No Reply from Module ");
// A W line whose frame could not be sent (the device vanished under it).
inline constexpr L WriteNotSent(" Write Not Sent to Module ");
inline constexpr L InvalidAddress(" Invalid Address ");
inline constexpr L InvalidSpecialFunction(" Invalid Special Function Value ");
inline constexpr L PortNotOpened(" Com Port Has Not been Opened");
// The save frame carries the controller box as one byte; a box that does not read as
// 00 to FF is refused rather than sent as some other controller's address.
inline constexpr L SaveControllerNotByte(" Invalid Controller Address, Settings Not Saved ");
inline constexpr L ReadLine("Read      ");
inline constexpr L WriteLine("Write     ");
inline constexpr L ValidateLine("Validate ");
inline constexpr L MismatchMark(" ***");
inline constexpr L ControllerChanged("Controller Changed to ");
inline constexpr L SfrChanged("Special Function Changed to ");

// The interpreter and the buttons.
inline constexpr L ResettingModule("Resetting Module");
inline constexpr L SavingToEeprom("Saving Register to EEprom");
inline constexpr L Unrecognised(" <--- ??? ");
inline constexpr L AreYouSure("Are you Sure");

// Configuration files and the File menu.
inline constexpr L OpenTitle("Open");
inline constexpr L SaveTitle("Save");
// Two entries, "(*.cfg)" with *.cfg and " All Files" with *.*, in the dialog's
// description|pattern|description|pattern form.
inline constexpr L ConfigFilter("(*.cfg)|*.cfg| All Files|*.*");
inline constexpr L SaveRecordTail("800000000000");
// File > New puts these ten lines, each with a line end, into the command box. Every
// line is a comment, so the template runs and saves without touching the module.
inline constexpr L ScriptTemplate[] = {
    L("*     *    Comment"),
    L("*      R   Read   R 01FF"),
    L("*      W   Write  W 01FF, 000000"),
    L("*      V   Validate  V 01FF, 000000"),
    L("*      S   Special Function Register  S 00"),
    L("*      C   Controller Location   C B4"),
    L("*      #   Reset Module"),
    L("*      ~   Save Settings in EEprom"),
    L("*      $   SKU Number $HVTQL483906-0127AE"),
    L("*          The SKU MUST be located as the first line of test"),
};
inline constexpr L ConversionFailed("Sorrel Error");
inline constexpr L FileTooLarge("The specified file is too large.");
// %1 the file's path, %2 the reason the system gave.
inline constexpr L CannotOpenFile("The file %1 could not be opened: %2");
inline constexpr L CannotSaveFile("The file %1 could not be saved: %2");
// Reasons for the two messages above, for names that are not a regular file.
inline constexpr L IsAFolder("it is a folder");
inline constexpr L NotARegularFile("it is not a regular file (a device or a pipe)");

// Manufacturing test.
inline constexpr L ScanningForTest(" Scanning COM Port");
inline constexpr L PortLocatedAt(" COM Port Located at COM ");
inline constexpr L ReadingConfiguration(" Reading Configuration ");
inline constexpr L BadOrMissingConfiguration(" Bad or Missing Configuration File");
inline constexpr L BadConfiguration(" Bad Configuration File");
inline constexpr L ConfigurationRead(" Configuration Read ");
inline constexpr L ResetingModule(" Reseting Module ");
inline constexpr L WritingConfiguration("Writing Configuration");
inline constexpr L ConfigurationLoaded(" Configuration Loaded ");
inline constexpr L ValidationFailure(" Validation Failure ");
// A load fails closed: these end a load whose script did not prove the module.
inline constexpr L RegisterWriteFailure(" Register Write Failure ");
inline constexpr L UnrecognisedConfiguration(" Unrecognised Line in Configuration ");
inline constexpr L NothingWrittenOrValidated(" No Register Written or Validated ");
inline constexpr L RefusedConfiguration(" Refused Line in Configuration ");
inline constexpr L RegisterNotAnswered(" Register Read Failure ");
inline constexpr L ModuleLostDuringTest(" Module Lost During Test ");
inline constexpr L BannerReady("READY");
inline constexpr L BannerTest("TEST");
inline constexpr L BannerOk("OK");
inline constexpr L BannerFail("FAIL");

// Script generators.
inline constexpr L SkuTitle("Holvar SKU");
// 165 characters: the runs of 27 and 46 blanks put the second sentence and the
// example on lines of their own in the input box's fixed-width prompt.
inline constexpr L SkuPrompt("Enter your 19 Character SKU Number.                           "
                             "SKU Numbers have the following format"
                             "                                              "
                             "HV-TQL483906-0127AE ");

} // namespace Tessel::Texts
