#!/usr/bin/python3
"""A screen reader's road through AT-SPI: the real tool, started by tarvo_k7_sim against a
simulated cable feeding an unpowered phase 2 relay, is activated; the verdict must reach
the accessibility bus as a name change of the guidance text, without any focus move, and
the status bar must read the supply state panel by panel.

    atspi_reads_the_verdict.py HARNESS TOOL   (inside tests/a11y/atspi_session.sh)
"""
import os
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

APP_NAME = "Tarvo_K7_Power"
READY = "Connect TARVO K7 cable to TARVO Rv60 protection relay, then click 'Activate' button."
VERDICT = "TARVO K7 Cable powers Tarvo Rv60 Phase 2 Relay\nSerial software can be used."
PANELS = [" ttyUSB0", "  Connected", " Power  ON", " 10.4V", " USBRV60 V1.02 detected."]
MEANINGS = ["Serial port", "Link to the relay", "Cable supply", "Voltage on pin 9", "Cable identity"]
DEADLINE_S = int(os.environ.get("ATSPI_DEADLINE", "90"))
NAME_EVENT = "object:property-change:accessible-name"
NAME_EVENT_IN_REGISTRY = "Object:PropertyChange:AccessibleName"

failures = []
announced = []  # (role name, new name) of every name change seen on the bus


def check(condition, what):
    print(("ok: " if condition else "FAIL: ") + what, flush=True)
    if not condition:
        failures.append(what)


def children(node):
    return [c for c in (node.get_child_at_index(i) for i in range(node.get_child_count())) if c is not None]


def walk(node):
    yield node
    for child in children(node):
        yield from walk(child)


def find_app():
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        if app.get_name() == APP_NAME:
            return app
    return None


def find(app, role, name=None):
    for node in walk(app):
        if node.get_role() == role and (name is None or node.get_name() == name):
            return node
    return None


def dump(app):
    for node in walk(app):
        print(f"  {node.get_role_name()}: {node.get_name()!r} ({node.get_description()!r})")


def registered_events():
    """The events that the AT-SPI registry knows listeners for: what the tool asks it, once,
    when it joins the bus. Asking also starts a registry daemon when none runs."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
    try:
        reply = bus.call_sync("org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                              "GetRegisteredEvents", None, None, Gio.DBusCallFlags.NONE, 10000, None)
        return [event for _, event in reply.unpack()[0]]
    except GLib.Error:
        return []
    finally:
        bus.close_sync(None)


def listen_for_names(listener):
    """Registers the listener and waits until the registry lists it. Under load the registry
    daemon has been seen to die as it starts ("Cannot open default display"), taking the
    registration with it: the next call starts another daemon, which knows no listener, and a
    tool started then is never told to announce anything. So the listener is registered again
    until the registry lists it, and only then may the tool start."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        listener.deregister(NAME_EVENT)
        listener.register(NAME_EVENT)
        retry = time.monotonic() + 2
        while time.monotonic() < retry:
            if NAME_EVENT_IN_REGISTRY in registered_events():
                return True
            pause_end = time.monotonic() + 0.2
            while time.monotonic() < pause_end:
                if not context.iteration(False):
                    time.sleep(0.02)
    return False


def on_name_change(event):
    announced.append((event.source.get_role_name(), event.source.get_name()))
    if event.source.get_name() == VERDICT:
        loop.quit()


def main():
    harness, tool = sys.argv[1], sys.argv[2]
    listener = Atspi.EventListener.new(on_name_change)
    listening = listen_for_names(listener)
    check(listening, "the registry lists the reader's listener before the tool starts")
    if not listening:
        return

    log = tempfile.NamedTemporaryFile(prefix="atspi-cable-", suffix=".log", delete=False)
    log.close()
    sim = subprocess.Popen([harness, "--app", tool, "--no-pacing", "--relay", "phase2-unpowered", "--log", log.name],
                           stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
    try:
        # The tool joins the bus once its window is up; then its list picks the cable.
        state = {"app": None, "activated": False}

        def poll():
            if state["app"] is None:
                state["app"] = find_app()
            app = state["app"]
            if app is not None and not state["activated"] and find(app, Atspi.Role.LABEL, READY):
                sim.stdin.write("activate\n")
                sim.stdin.flush()
                state["activated"] = True
            return True

        GLib.timeout_add(200, poll)
        GLib.timeout_add_seconds(DEADLINE_S, loop.quit)
        loop.run()

        app = state["app"]
        check(app is not None, f"the tool joined the accessibility bus as {APP_NAME}")
        if app is None:
            return
        check(find(app, Atspi.Role.FRAME, "USB <> Tarvo Rv60, rev 1.01") is not None, "the window is a frame, by its caption")
        check(state["activated"], "the guidance asked for Activate, read through AT-SPI")
        check(("label", VERDICT) in announced, "the verdict was announced as a name change of the guidance text")
        memo = find(app, Atspi.Role.LABEL, VERDICT)
        check(memo is not None, "the guidance text reads the verdict")
        bar = find(app, Atspi.Role.STATUS_BAR)
        check(bar is not None, "the status bar has the status bar role")
        if bar is not None:
            panels = children(bar)
            check([p.get_name() for p in panels] == PANELS, f"panels read {[p.get_name() for p in panels]}")
            check([p.get_description() for p in panels] == MEANINGS,
                  f"panels mean {[p.get_description() for p in panels]}")
        power_off = find(app, Atspi.Role.PUSH_BUTTON, "Power OFF")
        check(power_off is not None and power_off.get_state_set().contains(Atspi.StateType.ENABLED),
              "Power OFF is offered, enabled")
        if failures:
            print("the tool's accessible tree:")
            dump(app)
            print("names announced:", announced)
    finally:
        try:
            sim.stdin.write("quit\n")
            sim.stdin.close()
        except (BrokenPipeError, OSError):
            pass
        try:
            sim.wait(timeout=20)
        except subprocess.TimeoutExpired:
            sim.kill()
            sim.wait()
            failures.append("the harness did not end on quit")
        with open(log.name) as cable_log:
            commands = [line.split()[2] for line in cable_log if len(line.split()) > 2 and line.split()[2][:1] == "m"]
        os.unlink(log.name)
        # Activate's own commands; quitting the tool afterwards switches the supply off.
        check(commands[:7] == ["mI", "mV", "mA", "mU", "m9", "mA", "mU"], f"the cable received {' '.join(commands)}")


loop = GLib.MainLoop()
if __name__ == "__main__":
    main()
    print("AT-SPI end-to-end:", "passed" if not failures else f"{len(failures)} check(s) failed", flush=True)
    sys.exit(1 if failures else 0)
