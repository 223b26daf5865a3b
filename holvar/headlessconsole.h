#pragma once

#include "ostrel/core/upgradeconsole.h"

#include <QString>
#include <functional>

// The upgrade tool's window without a window, for one update run. The message box is a
// plain text whose new lines are handed on as they complete; the file dialog answers
// with the image named on the command line; the pictures are remembered for the verdict.
class HeadlessConsole : public UpgradeConsole
{
public:
    explicit HeadlessConsole(const QString &image) : m_image(image) {}

    // A completed line of the message box, without its line end.
    std::function<void(const QString &line)> onLine;
    std::function<void(Transfer transfer, qint64 done, qint64 total)> onTransfer;
    std::function<void(Transfer transfer, const QString &label)> onTransferStarted;

    bool passShown() const { return m_pass; }
    bool failShown() const { return m_fail; }
    // Ends a line the log left open (the blanking failure runs on into the next line).
    void flush();

    void showWindow() override {}
    void setCaption(const QString &) override {}
    QString messageText() const override { return m_text; }
    void setMessageText(const QString &text) override;
    void appendMessageText(const QString &text) override;
    void setMessageAlignment(Alignment) override {}
    void setMessageFontSize(int) override {}
    void setMessageTextColour(int, int, int) override {}
    void repaintMessage() override {}
    void transferStarted(Transfer transfer, const QString &label) override
    {
        if (onTransferStarted)
            onTransferStarted(transfer, label);
    }
    void addSelectorItem(const QString &) override {}
    QString selectorText() const override { return m_selector; }
    void setSelectorText(const QString &text) override { m_selector = text; }
    void repaintSelector() override {}
    void setUpdateButtonEnabled(bool) override {}
    void focusUpdateButton() override {}
    void setPictureVisible(Picture picture, bool visible) override;
    void setPictureBackground(Picture, int, int, int) override {}
    void showTransferProgress(Transfer transfer, qint64 done, qint64 total) override;
    QString askOpenFileName(const QString &, int) override { return m_image; }
    // Said on standard error at once: the run's record could not be stored. With several
    // modules the port's label comes first ("COM3: "), to say whose.
    void showMessage(const QString &text) override;
    void setMessageLabel(const QString &label) { m_messageLabel = label; }
    bool recordNotStored() const { return m_recordNotStored; }

private:
    void takeText(const QString &text);

    QString m_image;
    QString m_text;
    QString m_partial;
    QString m_selector;
    QString m_messageLabel;
    bool m_pass = false;
    bool m_fail = false;
    bool m_recordNotStored = false;
};
