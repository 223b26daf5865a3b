#pragma once

#include <QColor>
#include <QPushButton>

namespace TesselWindow {

// A push button drawn the classic way, whatever the platform's style: a raised face in
// the colour the form gives it (the palette's Button role) and a caption that wraps onto
// a second line when the button is too narrow for it, as the forms expect.
class FaceButton : public QPushButton
{
    Q_OBJECT

public:
    explicit FaceButton(const QString &caption, QWidget *parent = nullptr);

    void setFaceColor(const QColor &face);
    QColor faceColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace TesselWindow
