// Records message boxes, error boxes and beeps instead of showing them, so no modal box
// ever blocks a test. Install it for the lifetime of a test fixture.
#pragma once

#include "toolkit/ApplicationServices.h"

#include <QStringList>

#include <functional>

struct RecordingPrompter : Prompter {
    struct Box {
        QString caption;
        QString text;
    };
    QList<Box> messages;
    QList<Box> errors;
    QList<Box> questions;     // the Retry / Cancel boxes
    QList<bool> retryAnswers; // the user's answers to them in turn; none left: Cancel
    int beeps = 0;
    std::function<void()> onMessage;
    std::function<void()> onError;
    std::function<void()> onQuestion;  // runs before the answer is given

    RecordingPrompter() { applicationServices().setPrompter(this); }
    ~RecordingPrompter() override { applicationServices().setPrompter(nullptr); }

    void messageBox(const QString& caption, const QString& text) override
    {
        messages.append({caption, text});
        if (onMessage)
            onMessage();  // while the box is open
    }
    void errorBox(const QString& caption, const QString& text) override
    {
        errors.append({caption, text});
        if (onError)
            onError();  // sees the window as the user does behind the box
    }
    void beep() override { ++beeps; }
    bool retryBox(const QString& caption, const QString& text) override
    {
        questions.append({caption, text});
        if (onQuestion)
            onQuestion();
        return !retryAnswers.isEmpty() && retryAnswers.takeFirst();
    }

    QStringList messageTexts() const
    {
        QStringList texts;
        for (const Box& box : messages)
            texts << box.text;
        return texts;
    }
    QStringList errorTexts() const
    {
        QStringList texts;
        for (const Box& box : errors)
            texts << box.text;
        return texts;
    }
};
