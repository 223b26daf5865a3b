/*
 * Reads an update's three images once each, refuses a fixed image that parses to nothing, and
 * turns the first unusable image, in blanking, control, update order, into a log line.
 */
#include "ostrel/core/updateimages.h"

#include "ostrel/core/imagetransfer.h"
#include "ostrel/core/ostreltexts.h"

namespace Ostrel {

namespace {

// A streamed image that reads as nothing is refused like an empty update image.
UpdateImages::Image fixedImage(QLatin1String label, const QString &path, QLatin1String noItem)
{
    const ImageFile file = ImageFile::read(path, ImageFile::Use::Streamed);
    // Only the verified use refuses an empty file during parsing, so a streamed image can be
    // usable yet empty; holdsNoItem marks the refusal made here instead.
    if (file.isUsable() && file.items().isEmpty())
        return {label, path, ImageFile::refused(noItem), true};
    return {label, path, file};
}

} // namespace

UpdateImages UpdateImages::read(const QString &blankingPath, const QString &controlPath,
                                const QString &updatePath)
{
    using namespace OstrelText;
    return {fixedImage(BlankingLabel, blankingPath, ImageHasNoItem),
            fixedImage(ControlLabel, controlPath, ControlImageHasNoItem),
            {UpdateLabel, updatePath, ImageFile::read(updatePath, ImageFile::Use::Verified)}};
}

const UpdateImages::Image *UpdateImages::unusable() const
{
    // This order decides which problem is reported when several images fail: blanking comes before
    // control, and control before update.
    for (const Image *image : {&blanking, &control, &update})
        if (!image->file.isUsable())
            return image;
    return nullptr;
}

QString UpdateImages::problem() const
{
    const Image *image = unusable();
    return image
               ? ImageTransfer::unusableImageLine(image->label, image->path, image->file.problem())
               : QString();
}

} // namespace Ostrel
