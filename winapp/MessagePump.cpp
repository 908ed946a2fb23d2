#include "MessagePump.h"

namespace winapp {

void MessagePump::dispatch(MSG& message)
{
    if (m_keyboard && m_keyboard(message))
        return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void MessagePump::runPending()
{
    MSG message;
    while (!m_held && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The operation goes on to its end; the main loop ends after it.
            m_quitSeen = true;
            m_quitCode = int(message.wParam);
            continue;
        }
        dispatch(message);
    }
}

int MessagePump::run()
{
    MSG message;
    while (!m_quitSeen) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            m_quitCode = int(message.wParam);
            break;
        }
        if (got < 0)
            break;
        dispatch(message);
    }
    return m_quitCode;
}

}  // namespace winapp
