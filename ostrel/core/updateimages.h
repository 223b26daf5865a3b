#pragma once

#include "ostrel/core/imagefile.h"

#include <QString>

namespace Ostrel {

// The three images of one update, each read once before the port opens: the blanking image
// (usb_zero.enc), the control image (usb_burn.enc) and the operator's update image. The
// update streams and verifies what was read here; nothing reads the files again.
struct UpdateImages
{
    struct Image
    {
        QString label; // as the log names it: "Blanking", "Control", "Update"
        QString path;
        ImageFile file;
        // Read well but holding no item: refused, as the module would be left without it.
        bool holdsNoItem = false;
    };
    Image blanking;
    Image control;
    Image update;

    // Reads the three files. An image that cannot be used is refused here, before the
    // module is touched: an unreadable file or a bad item in any of them, and an image with
    // no item (an empty blanking or control image would be streamed as nothing, and the
    // module would end without its code and still verify).
    static UpdateImages read(const QString &blankingPath, const QString &controlPath,
                             const QString &updatePath);

    // The log line of the first image that cannot be used, without its line end; empty
    // when all three can.
    QString problem() const;
    // The first image that cannot be used, or nullptr.
    const Image *unusable() const;
};

} // namespace Ostrel
