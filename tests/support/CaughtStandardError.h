// Standard error of this process, caught in a file while an object lives: what the code
// under test tells a user who is not at the screen.
#pragma once

#include <QString>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

class CaughtStandardError {
public:
    CaughtStandardError()
    {
        QTEST_ASSERT(m_file.open());
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~CaughtStandardError() { restore(); }
    CaughtStandardError(const CaughtStandardError&) = delete;
    CaughtStandardError& operator=(const CaughtStandardError&) = delete;

    // What was written; standard error goes back to where it went before.
    QString text()
    {
        restore();
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};
