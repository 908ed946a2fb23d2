#include "WineCable.h"

#include <QProcessEnvironment>

WineCable::WineCable(const QProcessEnvironment& extra)
{
    m_port = std::make_unique<sim::PtyPort>(m_socketDir.path().toStdString());
    QProcessEnvironment environment = extra;
    for (const auto& [name, value] : m_port->environment())
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    m_wine = std::make_unique<WineRig>(
        TARVO_WINE_PRELOAD,
        QList<WineRig::PortMapping>{{"COM1", QString::fromStdString(m_port->path())}, {"COM2", kMissingDevice}},
        environment);
}

WineCable::~WineCable()
{
    m_cable.reset();
    m_wine.reset();
    m_port.reset();
}

sim::CableOnPort& WineCable::plug(std::shared_ptr<sim::SimulatedCable> cable, sim::CableTiming timing)
{
    m_cable.reset();
    m_cable = std::make_unique<sim::CableOnPort>(*m_port, std::move(cable), timing);
    return *m_cable;
}

QString WineCable::windowsProgram(const QString& name)
{
    return QStringLiteral(TARVO_WINDOWS_DIR "/win64/") + name;
}

WineRig::Run WineCable::run(const QString& program, const QStringList& arguments)
{
    const WineRig::Run result = m_wine->run(windowsProgram(program), arguments, kRunLimitMs);
    if (!result.finished)
        qWarning("%s did not end within %d ms", qPrintable(program), kRunLimitMs);
    return result;
}
