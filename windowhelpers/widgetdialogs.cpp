#include "windowhelpers/widgetdialogs.h"

#include "windowhelpers/filefilter.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

namespace WindowHelpers {

void WidgetDialogs::message(QWidget *owner, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, owner);
    box.exec();
}

Dialogs::Answer WidgetDialogs::yesNoCancel(QWidget *owner, const QString &title,
                                           const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, title, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner);
    box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel; // Cancel, Escape or the close box
    }
}

QString WidgetDialogs::openFileName(QWidget *owner, const QString &title, const QString &filter,
                                    int filterIndex)
{
    const QStringList entries = qtFileFilterEntries(filter);
    QString selected = entries.value(filterIndex - 1, entries.value(0));
    // The open dialog only lets the operator pick a file that exists. Its filter list shows
    // each entry's name as the tool gives it; the patterns Qt needs stay out of sight.
    return QFileDialog::getOpenFileName(owner, title, QString(), entries.join(QStringLiteral(";;")),
                                        &selected, QFileDialog::HideNameFilterDetails);
}

QString WidgetDialogs::saveFileName(QWidget *owner, const QString &title, const QString &filter,
                                    const QString &preset)
{
    // Overwriting an existing file is confirmed by the dialog; the name is used as given,
    // without an extension added.
    return QFileDialog::getSaveFileName(owner, title, preset, qtFileFilter(filter), nullptr,
                                        QFileDialog::HideNameFilterDetails);
}

QString WidgetDialogs::text(QWidget *owner, const QString &title, const QString &prompt)
{
    QInputDialog box(owner);
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextValue(QString());
    // The prompts are laid out for a fixed-width prompt area: runs of blanks push their
    // parts onto lines of their own once the text wraps.
    if (auto *label = box.findChild<QLabel *>()) {
        label->setWordWrap(true);
        label->setFixedWidth(label->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48);
    }
    if (box.exec() != QDialog::Accepted)
        return QString();
    return box.textValue();
}

void WidgetDialogs::runModal(QDialog &dialog)
{
    dialog.exec();
}

} // namespace WindowHelpers
