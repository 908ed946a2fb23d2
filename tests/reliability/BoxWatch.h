// Records the message and error boxes like RecordingPrompter, and with each error box
// the window's state at the moment it is shown: a failure must be reported only after
// the operation has closed the port, given the gate back and restored the cursor.
#pragma once

#include "RecordingPrompter.h"
#include "UserOperations.h"

struct BoxWatch : RecordingPrompter {
    struct Moment {
        bool portOpen = false;
        bool gateFree = false;
        bool busyCursor = false;
    };

    explicit BoxWatch(MainWindow& window) : m_form(window) {}

    void errorBox(const QString& caption, const QString& text) override
    {
        atErrors.append({m_form.cableChannel().isOpen(), !m_form.model().state().busy, anyControlKeepsACursor(m_form)});
        RecordingPrompter::errorBox(caption, text);
    }

    // True when every error box came after the operation had tidied up.
    bool errorsReportedAfterCleanUp() const
    {
        for (const Moment& moment : atErrors) {
            if (moment.portOpen || !moment.gateFree || moment.busyCursor)
                return false;
        }
        return true;
    }

    bool everyCaptionIs(const QString& title) const
    {
        for (const QList<Box>* boxes : {&messages, &errors}) {
            for (const Box& box : *boxes) {
                if (box.caption != title)
                    return false;
            }
        }
        return true;
    }

    void clear()
    {
        messages.clear();
        errors.clear();
        atErrors.clear();
        beeps = 0;
    }

    QList<Moment> atErrors;

private:
    MainWindow& m_form;
};
