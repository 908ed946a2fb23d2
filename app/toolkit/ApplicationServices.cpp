#include "ApplicationServices.h"

#include <QApplication>
#include <QMessageBox>

void DesktopPrompter::messageBox(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
    show(box);
}

void DesktopPrompter::errorBox(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    show(box);
}

bool DesktopPrompter::retryBox(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Retry | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Retry);
    return show(box) == QMessageBox::Retry;
}

int DesktopPrompter::show(QMessageBox& box)
{
    m_open.append(&box);
    const int answer = box.exec();
    m_open.removeOne(&box);
    return answer;
}

void DesktopPrompter::dismissOpenBoxes()
{
    for (QMessageBox* box : m_open)
        box->reject();
}

void DesktopPrompter::beep()
{
    QApplication::beep();
}

void ApplicationServices::messageBox(const QString& text)
{
    m_prompter->messageBox(m_title, text);
}

void ApplicationServices::showErrorBox(const QString& text)
{
    m_prompter->errorBox(m_title, text);
}

bool ApplicationServices::askRetry(const QString& text)
{
    return m_prompter->retryBox(m_title, text);
}

void ApplicationServices::beep()
{
    m_prompter->beep();
}

void ApplicationServices::dismissOpenBoxes()
{
    m_prompter->dismissOpenBoxes();
}

void ApplicationServices::setPrompter(Prompter* prompter)
{
    m_prompter = prompter ? prompter : &m_desktop;
}

ApplicationServices& applicationServices()
{
    static ApplicationServices application;
    return application;
}
