/*
 * Makes the image folder and enters it, stopping at the first filesystem error, which is shown to
 * the operator in a message box.
 */
#include "ostrel/gui/imagefolder.h"

#include "windowhelpers/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <filesystem>
#include <system_error>

namespace OstrelWindow {

bool enterImageFolder(const QString &folder, WindowHelpers::Dialogs &dialogs)
{
    const std::filesystem::path path = folder.toStdString();
    std::error_code error;
    // With an error_code both calls report failure instead of throwing. A folder that already
    // exists is no error, so current_path is still tried.
    std::filesystem::create_directories(path, error);
    if (!error)
        std::filesystem::current_path(path, error);
    if (!error)
        return true;
    dialogs.message(nullptr, QStringLiteral("Ostrel"),
                    QStringLiteral("Ostrel cannot use its image folder %1: %2.\n\nThe folder "
                                   "holds usb_zero.enc and usb_burn.enc; make it, or remove "
                                   "what is in its place, and start Ostrel again.")
                        .arg(QDir::toNativeSeparators(folder),
                             QString::fromLocal8Bit(error.message().c_str())));
    return false;
}

} // namespace OstrelWindow
