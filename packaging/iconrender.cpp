// Renders the desktop icons of the two windows at the hicolor theme's usual sizes:
// tessel's from its own window icon, ostrel's from the pass picture that the window
// draws (a yellow smiling face). Run at build time, on the offscreen platform:
//   iconrender OUTPUT_FOLDER TESSEL_WINDOW_ICON
// writes OUTPUT_FOLDER/<size>x<size>/apps/holvar-tessel.png and holvar-ostrel.png.
#include "ostrel/gui/iconpainter.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QTextStream>

using namespace OstrelWindow;

namespace {

constexpr int Sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// A 32-pixel picture keeps its crisp pixels when it grows by a whole factor; other
// sizes are smoothed.
QImage scaled(const QImage &picture, int size)
{
    const bool wholeFactor = size > picture.width() && size % picture.width() == 0;
    return picture.scaled(size, size, Qt::KeepAspectRatio,
                          wholeFactor ? Qt::FastTransformation : Qt::SmoothTransformation);
}

bool save(const QImage &image, const QString &folder, int size, const QString &name,
          QTextStream &err)
{
    const QString sized = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
    const QString path = sized + QLatin1Char('/') + name + QStringLiteral(".png");
    if (QDir().mkpath(sized) && image.save(path, "PNG"))
        return true;
    err << "iconrender: cannot write " << path << Qt::endl;
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawing needs a GUI application but never a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        err << "usage: iconrender OUTPUT_FOLDER TESSEL_WINDOW_ICON" << Qt::endl;
        return 2;
    }
    const QString folder = args.at(1);
    const QImage tesselPicture(args.at(2));
    if (tesselPicture.isNull()) {
        err << "iconrender: cannot read the picture " << args.at(2) << Qt::endl;
        return 1;
    }
    for (int size : Sizes) {
        const QImage ostrel = IconPainter::passPixmap(size).toImage();
        if (!save(scaled(tesselPicture, size), folder, size, QStringLiteral("holvar-tessel"),
                  err) ||
            !save(ostrel, folder, size, QStringLiteral("holvar-ostrel"), err))
            return 1;
    }
    return 0;
}
