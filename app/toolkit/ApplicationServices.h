// The application object: the title that every message box carries, the plain message
// box, the default error box, the beep and message processing. Everything that would
// stop a test (a modal box) or make a noise goes through a Prompter, which tests replace
// with a recorder.
#pragma once

#include <QList>
#include <QString>

class QMessageBox;

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void messageBox(const QString& caption, const QString& text) = 0;
    virtual void errorBox(const QString& caption, const QString& text) = 0;
    virtual void beep() = 0;
    // A warning with Retry and Cancel: whether the user chose Retry. A prompter that shows
    // no boxes answers Cancel.
    virtual bool retryBox(const QString& /*caption*/, const QString& /*text*/) { return false; }
    // Closes the boxes that are open, as Escape would (Cancel for the Retry box).
    virtual void dismissOpenBoxes() {}
};

// Shows real modal boxes and sounds the desktop's beep.
class DesktopPrompter : public Prompter {
public:
    void messageBox(const QString& caption, const QString& text) override;
    void errorBox(const QString& caption, const QString& text) override;
    void beep() override;
    bool retryBox(const QString& caption, const QString& text) override;
    void dismissOpenBoxes() override;

private:
    int show(QMessageBox& box);
    QList<QMessageBox*> m_open;  // the boxes shown now, the innermost last
};

class ApplicationServices {
public:
    const QString& title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }

    void messageBox(const QString& text);     // plain box: text and OK
    void showErrorBox(const QString& text);  // default error box: error icon and OK
    bool askRetry(const QString& text);      // warning, Retry and Cancel: true for Retry
    void beep();
    void dismissOpenBoxes();  // a termination signal came: no box may wait for a click

    // Tests install a recorder; nullptr restores the desktop prompter.
    void setPrompter(Prompter* prompter);

private:
    QString m_title;
    DesktopPrompter m_desktop;
    Prompter* m_prompter = &m_desktop;
};

ApplicationServices& applicationServices();
