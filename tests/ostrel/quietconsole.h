#pragma once

#include "ostrel/core/upgradeconsole.h"

// The upgrade tool without a window: the log is kept as text and the file dialog always
// answers with the same image. It lives in the thread that uses it.
class QuietConsole : public UpgradeConsole
{
public:
    QString chosenImage;

    void showWindow() override {}
    void setCaption(const QString &) override {}
    QString messageText() const override { return m_text; }
    void setMessageText(const QString &text) override { m_text = text; }
    void appendMessageText(const QString &text) override { m_text += text; }
    void setMessageAlignment(Alignment) override {}
    void setMessageFontSize(int) override {}
    void setMessageTextColour(int, int, int) override {}
    void repaintMessage() override {}
    void addSelectorItem(const QString &) override {}
    QString selectorText() const override { return m_selector; }
    void setSelectorText(const QString &text) override { m_selector = text; }
    void repaintSelector() override {}
    void setUpdateButtonEnabled(bool) override {}
    void focusUpdateButton() override {}
    void setPictureVisible(Picture, bool) override {}
    void setPictureBackground(Picture, int, int, int) override {}
    QString askOpenFileName(const QString &, int) override { return chosenImage; }
    void showMessage(const QString &text) override { messages.append(text); }

    QStringList messages;

private:
    QString m_text;
    QString m_selector;
};
