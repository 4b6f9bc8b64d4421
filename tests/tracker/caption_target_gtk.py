#!/usr/bin/env python3
"""A GTK 3 window to press on in the caption tests: a menu bar with a File menu, a button, a
check box and a password field. Writes the screen centre of each one on the screen (the menu's
item only while the menu is open), one "name<TAB>x<TAB>y" line each, into the file given as
its first argument, again whenever they move."""
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

positions = sys.argv[1]
window = Gtk.Window(title="GTK Target")
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=8)
menu_bar = Gtk.MenuBar()
file_item = Gtk.MenuItem(label="File")
file_menu = Gtk.Menu()
save_as = Gtk.MenuItem(label="Save As…")
file_menu.append(save_as)
file_item.set_submenu(file_menu)
menu_bar.append(file_item)
box.pack_start(menu_bar, False, False, 0)
widgets = {"Open": Gtk.Button(label="Open"), "Remember me": Gtk.CheckButton(label="Remember me")}
password = Gtk.Entry()
password.set_visibility(False)
password.set_text("hunter2")
widgets["Password"] = password
for w in widgets.values():
    box.pack_start(w, False, False, 0)
widgets["File"] = file_item
widgets["Save As…"] = save_as
window.add(box)
window.set_default_size(300, 200)
window.connect("destroy", Gtk.main_quit)
window.show_all()
last = None


def write_positions():
    global last
    lines = []
    for name, w in widgets.items():
        toplevel = w.get_toplevel()
        if not w.get_mapped() or toplevel.get_window() is None:
            continue
        _, ox, oy = toplevel.get_window().get_origin()
        alloc = w.get_allocation()
        x, y = w.translate_coordinates(toplevel, alloc.width // 2, alloc.height // 2)
        lines.append(f"{name}\t{ox + x}\t{oy + y}\n")
    text = "".join(lines)
    if text != last:
        with open(positions + ".tmp", "w") as out:
            out.write(text)
        os.replace(positions + ".tmp", positions)
        last = text
    return True


GLib.timeout_add(100, write_positions)
Gtk.main()
