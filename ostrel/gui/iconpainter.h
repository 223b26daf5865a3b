#pragma once

#include <QIcon>
#include <QPixmap>

namespace OstrelWindow {

// The two pictures of the upgrade tool, drawn at start: a yellow smiling face drawn in
// black for a passed update, a red disc with a white diagonal cross for a failed one.
// Each comes at 32 by 32 and 16 by 16 pixels, transparent around the disc, in the colours
// of a 16-colour icon (drawn without smoothing, so no blended colours appear).
class IconPainter
{
public:
    static QPixmap passPixmap(int size);
    static QPixmap failPixmap(int size);
    static QIcon passIcon();
    static QIcon failIcon();
    // The window's icon, for title bars and task bars: the pass picture at the sizes
    // they ask for, as the desktop entry's icon is.
    static QIcon windowIcon();
};

} // namespace OstrelWindow
