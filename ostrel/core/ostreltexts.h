#pragma once

#include <QLatin1String>

// Every text the upgrade tool shows the operator, spelt exactly as the tool has always
// shown it: leading and trailing blanks and the misspellings are part of the log format.
namespace Ostrel::OstrelText {

inline constexpr QLatin1String CrLf("\r\n");

// The window and its controls.
inline constexpr QLatin1String DesignCaption("Ostrel");
inline constexpr QLatin1String Caption("Ostrel - Ver. 2.7");
inline constexpr QLatin1String UpdateButton("Update Module");
inline constexpr QLatin1String ExitButton("Exit");
inline constexpr QLatin1String PortItemPrefix("COM");
inline constexpr int MessageFontPoints = 10;

// Start-up and the port choice.
inline constexpr QLatin1String Welcome("Welcome");
inline constexpr QLatin1String ToThe("to the");
inline constexpr QLatin1String ToolName("KM220 Module Upgrade Tool");
inline constexpr QLatin1String PortFound("...USB port found on COM");
inline constexpr QLatin1String
    ConnectCable("Please connect the USB cable from the PC to the KM-220 Module.");
inline constexpr QLatin1String
    SelectPort("Select the USB port as discovered in the Device Manager");
inline constexpr QLatin1String InSelectorAbove("in the USB port selector above.");
inline constexpr QLatin1String SetUsbPort("Set USB port");
inline constexpr QLatin1String UsbOnPort("USB on port ");

// The two fixed images, found in the directory current at start-up.
inline constexpr QLatin1String BurnImageName("usb_burn.enc");
inline constexpr QLatin1String ZeroImageName("usb_zero.enc");

// The image file dialog: two filter entries, the second one selected (counted from 1).
inline constexpr QLatin1String ImageFilter("All Files (*.*)|*.*|Holvar Update Files (*.enc)|*.enc");
inline constexpr int ImageFilterIndex = 2;

// The update's log.
inline constexpr QLatin1String OpeningPort("Opening the USB port..");
inline constexpr QLatin1String SettingBootMode("Setting the Boot Mode for download...");
inline constexpr QLatin1String ResetingModule("Reseting the Module..");
inline constexpr QLatin1String BlankingRetry("-");
inline constexpr QLatin1String EepromZeroed("EEPROM Zeroed ");
inline constexpr QLatin1String FailedToBlank("!!!! FAILED to Blank EEPROM ");
inline constexpr QLatin1String VerifyingEeprom("Verifying EEPROM ");
inline constexpr QLatin1String VerifyFailedStars("*** VERIFY FAILED *** ");
inline constexpr QLatin1String ProgramFailed("Program Failed!! Aborting ");
inline constexpr QLatin1String VerifyPassed("VERIFY PASSED");
inline constexpr QLatin1String VerifyFailed("VERIFY FAILED");
inline constexpr QLatin1String LeavingBootMode("Resetting Boot Mode for normal operation...");

// The loading line: "Loading " + label + " file to module...".
inline constexpr QLatin1String Loading("Loading ");
inline constexpr QLatin1String FileToModule(" file to module...");
inline constexpr QLatin1String BlankingLabel("Blanking");
inline constexpr QLatin1String ControlLabel("Control");
inline constexpr QLatin1String UpdateLabel("Update");

// The mismatch line: "Address " + index + " = " + read back + "   expected " + item.
inline constexpr QLatin1String Address("Address ");
inline constexpr QLatin1String Equals(" = ");
inline constexpr QLatin1String Expected("   expected ");

// What the tool says when it cannot go on: a port that does not open or goes away, an
// image that cannot be used. These end the run without leaving a half-loaded module.
inline constexpr QLatin1String CannotOpenPort("!!!! The USB port cannot be opened: ");
inline constexpr QLatin1String PortLost("!!!! The USB port was lost: ");
inline constexpr QLatin1String VerifiedButLost("!!!! The image was verified, but the module may "
                                               "not have been set back to normal operation and "
                                               "reset.");
// Why an image cannot be used, as the log says it after its "!!!! " and holvar on its own.
inline constexpr QLatin1String CannotUseImage("Cannot use the %1 image %2: %3");
inline constexpr QLatin1String LogAlarm("!!!! ");
inline constexpr QLatin1String NothingSent("Nothing was sent to the module.");

// Why an image file cannot be used: the end of a CannotUseImage line.
inline constexpr QLatin1String ImageIsFolder("it is a folder, not a file");
inline constexpr QLatin1String ImageNotRegular("it is not a regular file (a device or a pipe)");
inline constexpr QLatin1String
    ImageTooLarge("it is larger than %1 bytes, far more than any module image");
inline constexpr QLatin1String ImageUnreadable("it cannot be read (%1)");
inline constexpr QLatin1String
    ImageHasNoItem("it holds no item, so the module would be left blank");
inline constexpr QLatin1String
    ControlImageHasNoItem("it holds no item, so the module would be left without its control "
                          "code");
inline constexpr QLatin1String ImageEmptyItem("line %1 has an empty item between two commas");
inline constexpr QLatin1String
    ImageNotWholeNumber("line %1 holds \"%2\", which is not a whole number");
inline constexpr QLatin1String
    ImageBeyond32Bits("line %1 holds %2, which does not fit a 32-bit integer");
inline constexpr QLatin1String
    ImageNotModuleWord("line %1 holds %2, which is not a module word (0 to %3) and can never "
                       "verify");

} // namespace Ostrel::OstrelText
