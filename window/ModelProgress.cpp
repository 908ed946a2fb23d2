#include "ModelProgress.h"

namespace window {

void ModelProgress::guidance(const std::string& text)
{
    m_model.guidanceGiven(text);
    m_view.draw();
}

void ModelProgress::openFailed(const std::string& message, bool permissionDenied)
{
    m_model.openFailed(permissionDenied);
    m_view.tellOpenFailure(message);
}

void ModelProgress::sendFailed()
{
    m_model.sendFailed();
    m_view.draw();
}

void ModelProgress::identified(const std::string& identity, const std::optional<std::string>& version)
{
    m_model.identified(identity, version);
    m_view.draw();
}

void ModelProgress::supplyMeasured(core::SupplyState state, double measured)
{
    m_model.supplyMeasured(state, measured);
    m_view.draw();
}

void ModelProgress::supplyFound(const core::SupplyReading& reading)
{
    m_model.supplyFound(reading);
    m_view.draw();
}

void ModelProgress::linkFound(bool dsrOn)
{
    m_model.linkFound(dsrOn);
    m_view.draw();
}

void ModelProgress::beep()
{
    m_view.beep();
}

}  // namespace window
