// The image reader fed arbitrary file contents: it either gives items or a reason with a line,
// never crashes, and a usable image holds only what its text says.
#include "ostrel/core/imagefile.h"

#include <cstdint>
#include <cstdlib>

using namespace Ostrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ImageFile image =
        ImageFile::parse(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    // A usable image has no problem text; an unusable one always says why.
    if (image.isUsable() != image.problem().isEmpty())
        std::abort();
    // Every item takes at least one digit of the text.
    if (image.items().size() > qsizetype(size))
        std::abort();
    // The update image (read back and compared) is the streamed one with more refused: when
    // usable it is the same items, at least one, each a module word.
    const ImageFile verified =
        ImageFile::parse(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)),
                         ImageFile::Use::Verified);
    if (verified.isUsable() != verified.problem().isEmpty())
        std::abort();
    if (verified.isUsable()) {
        if (!image.isUsable() || verified.items() != image.items() || verified.items().isEmpty())
            std::abort();
        for (const qint32 item : verified.items())
            if (item < 0 || item > 0xFFFFFF)
                std::abort();
    }
    return 0;
}
