#include "ostrel/gui/pickcombobox.h"

#include <QKeyEvent>
#include <QScopedValueRollback>

namespace OstrelWindow {

PickComboBox::PickComboBox(QWidget *parent) : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, [this] {
        if (!m_typingEnds)
            emit picked();
    });
}

void PickComboBox::keyPressEvent(QKeyEvent *event)
{
    // With the list open its own window takes the keys, so Return here ends typing.
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QScopedValueRollback<bool> typing(m_typingEnds, m_typingEnds || returnKey);
    QComboBox::keyPressEvent(event);
}

void PickComboBox::focusOutEvent(QFocusEvent *event)
{
    const QScopedValueRollback<bool> typing(m_typingEnds, true);
    QComboBox::focusOutEvent(event);
}

} // namespace OstrelWindow
