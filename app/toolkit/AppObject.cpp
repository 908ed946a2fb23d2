/*
 * Sends message boxes, error boxes and beeps through a replaceable prompter, adding the shared
 * title to the boxes. Callers reach the shared instance through Application().
 */
#include "AppObject.h"

#include <QApplication>
#include <QMessageBox>

void DesktopPrompter::messageBox(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
    box.exec();
}

void DesktopPrompter::errorBox(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.exec();
}

void DesktopPrompter::beep()
{
    QApplication::beep();
}

void AppObject::MessageBox(const QString& text)
{
    m_prompter->messageBox(m_title, text);
}

void AppObject::ShowException(const QString& text)
{
    m_prompter->errorBox(m_title, text);
}

void AppObject::Beep()
{
    m_prompter->beep();
}

void AppObject::ProcessMessages()
{
    // Handlers of pending events run inside this call and may re-enter the caller.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void AppObject::setPrompter(Prompter* prompter)
{
    // Null falls back to the built-in desktop prompter, so the calls above need no null check.
    m_prompter = prompter ? prompter : &m_desktop;
}

AppObject& Application()
{
    static AppObject application;
    return application;
}
