#pragma once

#include <QComboBox>

namespace OstrelWindow {

// An editable drop-down list that tells a pick from its list apart from typing. Qt's
// activated() also comes when typed text that matches an item is ended, by Return or by
// leaving the box; picked() comes only for an item chosen from the list (or stepped to
// with the arrow keys).
class PickComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit PickComboBox(QWidget *parent = nullptr);

signals:
    void picked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_typingEnds = false;
};

} // namespace OstrelWindow
