#include "MessagePump.h"

namespace winapp {

int MessagePump::run()
{
    MSG message;
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0)
            return int(message.wParam);
        if (got < 0)
            return 0;
        if (m_keyboard && m_keyboard(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace winapp
