#include "UiDispatcher.h"

namespace winapp {
namespace {
constexpr wchar_t dispatcherClassName[] = L"TarvoK7PowerDispatcher";
constexpr UINT runQueuedMessage = WM_APP + 1;
}  // namespace

UiDispatcher::UiDispatcher(HINSTANCE instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = dispatcherClassName;
    RegisterClassExW(&windowClass);
    m_window = CreateWindowExW(0, dispatcherClassName, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
}

UiDispatcher::~UiDispatcher()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
    }
    if (m_window)
        DestroyWindow(m_window);
}

UiDispatcher::Dispatch UiDispatcher::dispatcher()
{
    return [this](std::function<void()> call) { post(std::move(call)); };
}

void UiDispatcher::post(std::function<void()> call)
{
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        wake = m_calls.empty();  // one wake-up message per batch
        m_calls.push_back(std::move(call));
    }
    if (wake)
        PostMessageW(m_window, runQueuedMessage, 0, 0);
}

void UiDispatcher::runQueued()
{
    for (;;) {
        std::function<void()> call;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_calls.empty())
                return;
            call = std::move(m_calls.front());
            m_calls.pop_front();
        }
        call();
    }
}

LRESULT CALLBACK UiDispatcher::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    } else if (message == runQueuedMessage) {
        if (auto* dispatcher = reinterpret_cast<UiDispatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            dispatcher->runQueued();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace winapp
