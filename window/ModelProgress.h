// What a running cable operation reports, handed to the window model as it reports it and
// drawn at once. A window supplies only what a view alone can do: draw, tell the user why
// the port did not open, beep.
#pragma once

#include "Progress.h"
#include "WindowModel.h"

#include <string>

namespace window {

class ProgressView {
public:
    // Draws what the model shows now.
    virtual void draw() = 0;
    // The port did not open (the model already knows); `message` says why, for the user.
    virtual void tellOpenFailure(const std::string& message) = 0;
    virtual void beep() = 0;

protected:
    ~ProgressView() = default;
};

class ModelProgress : public core::Progress {
public:
    ModelProgress(WindowModel& model, ProgressView& view) : m_model(model), m_view(view) {}

    void guidance(const std::string& text) override;
    void openFailed(const std::string& message, bool permissionDenied) override;
    void sendFailed() override;
    void identified(const std::string& identity, const std::optional<std::string>& version) override;
    void supplyMeasured(core::SupplyState state, double measured) override;
    void supplyFound(const core::SupplyReading& reading) override;
    void linkFound(bool dsrOn) override;
    void beep() override;

private:
    WindowModel& m_model;
    ProgressView& m_view;
};

}  // namespace window
