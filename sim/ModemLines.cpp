/*
 * Gives an emulated tty the modem lines that a pty lacks. The two signal handlers turn a program's
 * opens and ioctls into calls on a shared ModemLines, and requests it doesn't model are executed
 * on the pty. DTR and RTS are kept here and passed on to the cable; DSR and CTS come from the
 * cable or, without one, from stored values. The methods share one mutex, which functions ending
 * in Locked expect to be held already. Closes are noticed late, when a method prunes ended
 * clients.
 */
#include "ModemLines.h"

#include "SimulatedCable.h"

#include <umockdev.h>

#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace sim {

namespace {

using Shared = std::shared_ptr<ModemLines>;

void releaseLines(gpointer data, GClosure*)
{
    delete static_cast<Shared*>(data);
}

// Copies the int the client's argument points to, or writes one back.
bool clientInt(UMockdevIoctlClient* client, int& value, bool write)
{
    // The ioctl argument is a pointer in the client's memory, so it is resolved to a local copy. A
    // write reaches the program when the ioctl is completed, so it has to come before that call.
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    GError* error = nullptr;
    UMockdevIoctlData* target = umockdev_ioctl_data_resolve(arg, 0, sizeof(int), &error);
    if (!target) {
        g_clear_error(&error);
        return false;
    }
    if (write)
        std::memcpy(target->data, &value, sizeof value);
    else
        std::memcpy(&value, target->data, sizeof value);
    g_object_unref(target);
    return true;
}

// Each path completes the client once, and TRUE tells umockdev that the request was handled.
gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data)
{
    ModemLines& lines = **static_cast<Shared*>(data);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    switch (request) {
    case TIOCMGET: {
        int word = 0;
        int error = lines.get(word);
        if (!error && !clientInt(client, word, true))
            error = EFAULT;
        umockdev_ioctl_client_complete(client, error ? -1 : 0, error);
        return TRUE;
    }
    case TIOCMBIS:
    case TIOCMBIC:
    case TIOCMSET: {
        int bits = 0;
        const int error = clientInt(client, bits, false) ? lines.change(request, bits) : EFAULT;
        umockdev_ioctl_client_complete(client, error ? -1 : 0, error);
        return TRUE;
    }
    case TIOCMIWAIT:
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return TRUE;
    case TIOCOUTQ: {
        int queued = 0;
        if (!lines.outputQueue(queued))
            break;  // the pty's own count
        const bool written = clientInt(client, queued, true);
        umockdev_ioctl_client_complete(client, written ? 0 : -1, written ? 0 : EFAULT);
        return TRUE;
    }
    default:
        break;
    }
    // Termios, queue counts, exclusive use...: the pty does those.
    int error = 0;
    GError* failure = nullptr;
    // Two failures are kept apart: a GError means that the ioctl couldn't be run and becomes EIO,
    // while a negative result carries the ioctl's own errno.
    const int result = umockdev_ioctl_client_execute(client, &error, &failure);
    if (failure) {
        g_clear_error(&failure);
        umockdev_ioctl_client_complete(client, -1, EIO);
    } else {
        umockdev_ioctl_client_complete(client, result, result < 0 ? error : 0);
    }
    return TRUE;
}

void onConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data)
{
    (*static_cast<Shared*>(data))->opened(client);
}

}  // namespace

std::shared_ptr<ModemLines> ModemLines::attach(UMockdevTestbed* testbed, const char* devNode)
{
    auto lines = std::make_shared<ModemLines>();
    UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
    // Each closure keeps the lines alive for as long as umockdev may call it.
    g_signal_connect_data(handler, "handle-ioctl", G_CALLBACK(onIoctl), new Shared(lines),
                          releaseLines, GConnectFlags(0));
    g_signal_connect_data(handler, "client-connected", G_CALLBACK(onConnected), new Shared(lines),
                          releaseLines, GConnectFlags(0));
    GError* error = nullptr;
    // Both signals are connected before this, so no open or ioctl can arrive without a handler.
    const bool attached = umockdev_testbed_attach_ioctl(testbed, devNode, handler, &error);
    g_object_unref(handler);  // the testbed holds it from here on
    if (!attached) {
        std::string message = std::string("ModemLines: cannot attach to ") + devNode + ": " +
                              (error ? error->message : "unknown error");
        g_clear_error(&error);
        throw std::runtime_error(message);
    }
    return lines;
}

// When get() fails it leaves the word untouched, so a hung-up port reads as 0, all lines off.
int ModemLines::word() const
{
    int bits = 0;
    get(bits);
    return bits;
}

int ModemLines::get(int& word) const
{
    std::lock_guard lock(m_mutex);
    // The callback runs with the mutex held, so it must not call back into this object.
    if (m_hungUp || (m_lineReadFails && m_lineReadFails()))
        return EIO;
    pruneClosedLocked();
    const bool dsrOn = m_cable ? m_cable->dsr() : m_dsr;
    const bool ctsOn = m_cable ? m_cable->cts() : m_cts;
    word = (m_dtr ? TIOCM_DTR : 0) | (m_rts ? TIOCM_RTS : 0) | (dsrOn ? TIOCM_DSR : 0) |
           (ctsOn ? TIOCM_CTS : 0);
    return 0;
}

int ModemLines::change(unsigned long request, int bits)
{
    std::lock_guard lock(m_mutex);
    if (m_hungUp)
        return EIO;
    // Other bits are ignored, as DSR and CTS are inputs. With both lines on, TIOCMBIC of TIOCM_RTS
    // leaves DTR on and RTS off; TIOCMSET of TIOCM_DTR gives that from any state.
    const bool dtrBit = bits & TIOCM_DTR;
    const bool rtsBit = bits & TIOCM_RTS;
    switch (request) {
    case TIOCMBIS: setHostLinesLocked(m_dtr || dtrBit, m_rts || rtsBit); break;
    case TIOCMBIC: setHostLinesLocked(m_dtr && !dtrBit, m_rts && !rtsBit); break;
    case TIOCMSET: setHostLinesLocked(dtrBit, rtsBit); break;
    default: return EINVAL;
    }
    return 0;
}

ModemLines::~ModemLines()
{
    for (UMockdevIoctlClient* client : m_clients)
        g_object_unref(client);
}

void ModemLines::opened(UMockdevIoctlClient* client)
{
    std::lock_guard lock(m_mutex);
    // Pruning first makes a close and reopen count as a first open, which raises DTR and RTS
    // again. A further open beside a live one leaves them as they are.
    pruneClosedLocked();
    if (m_clients.empty() && !m_hungUp)
        setHostLinesLocked(true, true);
    m_clients.push_back(static_cast<UMockdevIoctlClient*>(g_object_ref(client)));
    if (m_openListener)
        m_openListener();
}

void ModemLines::noticedOpen()
{
    std::lock_guard lock(m_mutex);
    if (m_openListener)
        m_openListener();
}

// The listener is called under the same mutex, so once this returns the old one is neither running
// nor called again. CableOnPort relies on that before it closes its eventfd.
void ModemLines::setOpenListener(std::function<void()> listener)
{
    std::lock_guard lock(m_mutex);
    m_openListener = std::move(listener);
}

void ModemLines::pruneClosedLocked() const
{
    // umockdev signals no close; a client whose connection has ended is a
    // descriptor the program has closed.
    const bool wasOpen = !m_clients.empty();
    std::erase_if(m_clients, [](UMockdevIoctlClient* client) {
        if (umockdev_ioctl_client_get_connected(client))
            return false;
        g_object_unref(client);
        return true;
    });
    // Only the step from open to closed drops the lines; a list that was already empty changes
    // nothing.
    if (wasOpen && m_clients.empty())
        setHostLinesLocked(false, false);
}

void ModemLines::setHostLinesLocked(bool dtrOn, bool rtsOn) const
{
    m_dtr = dtrOn;
    m_rts = rtsOn;
    if (m_cable)
        m_cable->setHostLines(dtrOn, rtsOn);
}

bool ModemLines::dtr() const
{
    std::lock_guard lock(m_mutex);
    pruneClosedLocked();
    return m_dtr;
}

bool ModemLines::rts() const
{
    std::lock_guard lock(m_mutex);
    pruneClosedLocked();
    return m_rts;
}

int ModemLines::openCount() const
{
    std::lock_guard lock(m_mutex);
    pruneClosedLocked();
    return static_cast<int>(m_clients.size());
}

// These values show only while no cable is attached, but are remembered until then.
void ModemLines::setDeviceLines(bool dsrOn, bool ctsOn)
{
    std::lock_guard lock(m_mutex);
    m_dsr = dsrOn;
    m_cts = ctsOn;
}

void ModemLines::setCable(std::shared_ptr<SimulatedCable> cable)
{
    std::lock_guard lock(m_mutex);
    m_cable = std::move(cable);
    // A new cable learns the present DTR and RTS at once rather than at their next change.
    if (m_cable)
        m_cable->setHostLines(m_dtr, m_rts);
}

void ModemLines::setHungUp(bool hungUp)
{
    std::lock_guard lock(m_mutex);
    m_hungUp = hungUp;
}

void ModemLines::setOutputQueue(std::function<int()> count)
{
    std::lock_guard lock(m_mutex);
    m_outputQueue = std::move(count);
}

bool ModemLines::outputQueue(int& count) const
{
    std::lock_guard lock(m_mutex);
    // False makes onIoctl pass TIOCOUTQ on to the pty.
    if (m_hungUp || !m_outputQueue)
        return false;
    count = m_outputQueue();
    return true;
}

// Asked at every get(), so one read can fail and the next succeed; change() isn't affected.
void ModemLines::setLineReadFailure(std::function<bool()> failsNow)
{
    std::lock_guard lock(m_mutex);
    m_lineReadFails = std::move(failsNow);
}

bool ModemLines::hungUp() const
{
    std::lock_guard lock(m_mutex);
    return m_hungUp;
}

}  // namespace sim
