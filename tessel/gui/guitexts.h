/*
 * Holds the fixed texts and version number that the utility's windows display, as inline constants
 * in one namespace, so every file that includes it shares one definition. The three version parts
 * feed version() and versionText(), which the splash window shows. ApplicationTitle is reused for
 * the About caption and as the title of the main window's message boxes.
 */
#pragma once

#include <QString>

// Every text that the register utility's windows show of their own, in the system's
// spelling (blanks included). Texts that the logic writes live with the logic.
namespace TesselWindow::GuiTexts {

inline const QString ApplicationTitle = QStringLiteral("Tessel");
inline constexpr int VersionMajor = 3;
inline constexpr int VersionMinor = 1;
inline constexpr int VersionRevision = 5;

// "3.1.5"
inline QString version()
{
    // Each chained arg call fills the lowest remaining placeholder, so the parts join in order
    // with dots. A part has no padding, so a revision of 10 would give "3.1.10".
    return QStringLiteral("%1.%2.%3").arg(VersionMajor).arg(VersionMinor).arg(VersionRevision);
}

// "Version 3.1.5"
inline QString versionText()
{
    return QStringLiteral("Version ") + version();
}

// Main window.
inline const QString MainCaption = QStringLiteral("Holvar Tessel");
inline const QString ControllerCaption = QStringLiteral("Controller Address");
inline const QString SpecialFunctionCaption = QStringLiteral("Special Function");
inline const QString ClearCaption = QStringLiteral("CLEAR Command");
inline const QString ResetCaption = QStringLiteral("RESET Amplifier");
inline const QString ExecuteCaption = QStringLiteral("EXECUTE");
inline const QString SaveCaption = QStringLiteral("SAVE Settings");
inline const QString ValidationErrorCaption = QStringLiteral("Validation Error Found");
// The main window draws this caption left aligned, so the leading blanks are what move the word
// right inside its label.
inline const QString CommandCaption = QStringLiteral("               Command");
inline const QString ResultCaption = QStringLiteral("Result");
inline const QString BannerCaption = QStringLiteral("READY");
inline const QString LoadCaption = QStringLiteral("LOAD Module");
inline const QString StatusStart = QStringLiteral("Status");

// Menus; an ampersand marks the access key.
inline const QString MenuFile = QStringLiteral("&File");
inline const QString MenuFileNew = QStringLiteral("&New");
inline const QString MenuFileOpen = QStringLiteral("&Open...");
inline const QString MenuFileClose = QStringLiteral("&Close");
inline const QString MenuFileSave = QStringLiteral("&Save");
inline const QString MenuFileSaveAs = QStringLiteral("Save &As...");
inline const QString MenuFileExit = QStringLiteral("E&xit");
inline const QString MenuMfgTest = QStringLiteral("&Manufacturing Test");
inline const QString MenuGenerate = QStringLiteral("&Generate Configuration");
inline const QString MenuReadReg = QStringLiteral("Read Module Registers");
inline const QString MenuGenValid = QStringLiteral("Generate Validation");
inline const QString MenuEnterSku = QStringLiteral("Enter SKU Number");
inline const QString MenuScanPort = QStringLiteral("S&can Port");
inline const QString MenuAbout = QStringLiteral("&About ");

// About window.
inline QString aboutCaption()
{
    // Built at each call from ApplicationTitle, so the About caption follows any change to the
    // title.
    return QStringLiteral("About ") + ApplicationTitle;
}
// The adjacent literals join into one string at compile time; the two blanks before FILE are part
// of the text.
inline const QString AboutDescription = QStringLiteral(
    "Tessel is a text based engineering utility for examining and modification of functional "
    "registers of the Holvar family of Class D audio processors. Enter  FILE>NEW for a list of "
    "valid commands.");
inline const QString AboutOk = QStringLiteral("OK");
inline const QString AboutSysInfo = QStringLiteral("&System Info...");
inline const QString SysInfoUnavailable =
    QStringLiteral("System Information Is Unavailable At This Time");

} // namespace TesselWindow::GuiTexts
