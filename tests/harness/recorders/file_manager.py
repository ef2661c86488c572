#!/usr/bin/python3
"""A file-manager double on the session bus: owns org.freedesktop.FileManager1 and appends every call
(method, URIs, startup id) to a JSON-lines record file. Prints "ready" once the name is owned.

    file_manager.py RECORD_FILE
"""
import json
import signal
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.FileManager1"
PATH = "/org/freedesktop/FileManager1"


class FileManager(dbus.service.Object):
    def __init__(self, bus, record):
        super().__init__(bus, PATH)
        self.record = record

    def note(self, method, uris, startup_id):
        line = json.dumps({"method": method, "uris": [str(u) for u in uris], "startupId": str(startup_id)})
        with open(self.record, "a", encoding="utf-8") as out:
            out.write(line + "\n")

    @dbus.service.method(NAME, in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup_id):
        self.note("ShowItems", uris, startup_id)

    @dbus.service.method(NAME, in_signature="ass", out_signature="")
    def ShowFolders(self, uris, startup_id):
        self.note("ShowFolders", uris, startup_id)

    @dbus.service.method(NAME, in_signature="ass", out_signature="")
    def ShowItemProperties(self, uris, startup_id):
        self.note("ShowItemProperties", uris, startup_id)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    manager = FileManager(bus, sys.argv[1])
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    print("ready", flush=True)
    loop.run()
    del name, manager


if __name__ == "__main__":
    main()
