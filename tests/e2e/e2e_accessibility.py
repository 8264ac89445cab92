# The player's window as a screen reader reads it over AT-SPI (pyatspi), for
# e2e_accessibility.sh:
#   e2e_accessibility.py buttons PID DISC        the command buttons; then presses the close one
#   e2e_accessibility.py window PID DISC XWINDOW  buttons, pictures, tree; then runs "Powitanie"
# The expected names and captions come from the disc's own content files. Ends with status 1
# and a line starting with FAIL: at the first thing a reader would get wrong.
import collections
import subprocess
import sys
import time

import pyatspi

# What the player calls a button whose skin gives it no name (CommandName in app/Commands.cpp).
COMMAND_NAMES = {
    1: "Uruchom",
    2: "Screenshot",
    3: "Kopiuj na dysk",
    4: "Otwórz płytę",
    5: "Otwórz stronę",
    6: "Zamknij",
    7: "O programie",
    8: "Minimalizuj",
    9: "Muzyka",
}
CMD_RUN = 1
CMD_CLOSE = 6
DECORATION_NAME = "Tło"


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def poll(what, tries=50):
    """what() until it gives something true, up to tries fifths of a second; its last answer."""
    result = None
    for _ in range(tries):
        result = what()
        if result:
            return result
        time.sleep(0.2)
    return result


def content_lines(path):
    with open(path, "rb") as f:
        return f.read().split(b"\r\n")


def skin_buttons(disc):
    """(name the reader should say, command) of each button line of the disc's skin."""
    buttons = []
    for line in content_lines(disc + "/Dane/Skin.vnls"):
        if line[:1] != b"\x02":
            continue
        fields = line[1:].split(b"\x04")
        name, command = fields[0].decode("cp1250"), int(fields[6])
        buttons.append((name or COMMAND_NAMES[command], command))
    return buttons


def menu_items(disc):
    """(level, caption, first description line) of each item of the disc's menu."""
    items = []
    for line in content_lines(disc + "/Dane/Menu.vnlm"):
        if line[:1] != b"\x02":
            continue
        fields = line[1:].split(b"\x04")
        items.append((int(fields[0]), fields[1].decode("cp1250"), fields[4].split(b"\x05")[0].decode("cp1250")))
    return items


def states(acc):
    return set(acc.getState().getStates())


def state_names(acc):
    return ", ".join(sorted(pyatspi.stateToString(s) for s in states(acc)))


def action_names(acc):
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def children(acc):
    return [c for c in (acc.getChildAtIndex(i) for i in range(acc.childCount)) if c is not None]


def descendants(acc, depth=0):
    for child in children(acc):
        yield child
        if depth < 6:
            yield from descendants(child, depth + 1)


def describe(acc):
    return f"{acc.getRoleName()} \"{acc.name}\" ({state_names(acc)})"


def player_window(pid):
    """The player's application on the accessibility bus and its main window."""

    def application():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                return app
        return None

    app = poll(application)
    if app is None:
        names = [a.name for a in pyatspi.Registry.getDesktop(0) if a is not None]
        fail(f"the player (process {pid}) is not on the accessibility bus; applications there: {names}")

    def shown_windows():
        return [w for w in children(app) if pyatspi.STATE_SHOWING in states(w)]

    windows = poll(shown_windows)
    if not windows or len(windows) != 1:
        fail(f"the player's application shows {len(windows or [])} windows, not its one main window: "
             f"{[describe(w) for w in children(app)]}")
    if windows[0].getRole() not in (pyatspi.ROLE_WINDOW, pyatspi.ROLE_FRAME):
        fail(f"the main window is not a window to the reader: {describe(windows[0])}")
    return windows[0]


def check_buttons(window, disc):
    """Checks the push buttons against the skin's; gives the command of each name."""
    expected = skin_buttons(disc)
    if not expected:
        fail(f"the disc's skin ({disc}/Dane/Skin.vnls) has no buttons to look for")
    buttons = [d for d in descendants(window) if d.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    said = collections.Counter(b.name for b in buttons)
    wanted = collections.Counter(name for name, _ in expected)
    if said != wanted:
        fail(f"push buttons named {sorted(said.elements())}, the skin's buttons are {sorted(wanted.elements())}")
    for button in buttons:
        if "Press" not in action_names(button):
            fail(f"button \"{button.name}\" has no Press action, only {action_names(button)}")
        if not {pyatspi.STATE_SHOWING, pyatspi.STATE_ENABLED} <= states(button):
            fail(f"button {describe(button)} is not shown as enabled")
    print(f"{len(buttons)} push buttons with Press: {', '.join(b.name for b in buttons)}")
    return {name: command for name, command in expected}


def check_decorations(window):
    # The background pictures are no controls: a reader must not stop on them.
    for child in children(window):
        if child.getRole() == pyatspi.ROLE_FILLER:
            fail(f"the window holds a filler, a control the player does not describe: {describe(child)}")
    for d in descendants(window):
        if d.name == DECORATION_NAME and (d.getRole() == pyatspi.ROLE_FILLER
                                          or states(d) & {pyatspi.STATE_SHOWING, pyatspi.STATE_VISIBLE}):
            fail(f"a background picture is presented to the reader: {describe(d)}")
        if d.getRole() == pyatspi.ROLE_IMAGE and pyatspi.STATE_SHOWING in states(d):
            fail(f"a picture is presented to the reader: {describe(d)}")
    print("background pictures hidden")


def the_tree(window):
    trees = [d for d in descendants(window) if d.getRole() in (pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE)]
    if len(trees) != 1:
        fail(f"{len(trees)} trees in the window, not the menu's one: {[describe(t) for t in trees]}")
    return trees[0]


def rows(tree):
    table = tree.queryTable()
    captions = []
    for r in range(table.nRows):
        cell = table.getAccessibleAt(r, 0)
        captions.append(cell.name if cell is not None else None)
    return captions


def check_tree(tree, items):
    table = tree.queryTable()
    headers = [table.getColumnHeader(c) for c in range(table.nColumns)]
    headers = [h.name for h in headers if h is not None]
    headers += [c.name for c in children(tree) if c.getRole() in (pyatspi.ROLE_COLUMN_HEADER, pyatspi.ROLE_TABLE_COLUMN_HEADER)]
    if any(h != "Menu" for h in headers):
        fail(f"the tree's column headers are {headers}, not the menu's \"Menu\"")
    top = [caption for level, caption, _ in items if level == 0]
    if rows(tree) != top:
        fail(f"the tree's rows are {rows(tree)}, the menu's first level is {top}")
    print(f"tree with header {headers} and rows {top}")


def select_row(tree, caption):
    try:
        row = rows(tree).index(caption)
    except ValueError:
        fail(f"no row \"{caption}\" in the tree's rows {rows(tree)}")
    table = tree.queryTable()
    if not table.addRowSelection(row):
        fail(f"the tree refused to select its row {row} (\"{caption}\")")
    if not poll(lambda: table.isRowSelected(rows(tree).index(caption))):
        fail(f"row \"{caption}\" is not selected after the reader selected it")


def run_first_program(window, tree, items, names, xwindow):
    """Selects the first program of the first branch by AT-SPI and presses the run button."""
    branch = items[0][1]
    program = next((item for item in items[1:] if item[0] == 1), None)
    if items[0][0] != 0 or program is None:
        fail(f"the disc's menu does not start with a branch holding an item: {items[:3]}")
    children_of_branch = []
    for level, caption, _ in items[1:]:
        if level == 0:
            break
        if level == 1:
            children_of_branch.append(caption)

    top = rows(tree)
    select_row(tree, branch)
    # AT-SPI has no way to open a branch of Qt's tree: the reader's user does it with the
    # keyboard, in the tree, which has the focus when the window has it.
    subprocess.run(["xdotool", "windowfocus", "--sync", xwindow], check=True)
    if not poll(lambda: pyatspi.STATE_FOCUSED in states(tree)):
        fail(f"the tree has no focus in the focused window: {describe(tree)}")
    subprocess.run(["xdotool", "key", "Right"], check=True)
    opened = top[: top.index(branch) + 1] + children_of_branch + top[top.index(branch) + 1:]
    if not poll(lambda: rows(tree) == opened):
        fail(f"after Right on \"{branch}\" the rows are {rows(tree)}, not {opened}")

    select_row(tree, program[1])
    description = [d for d in descendants(window) if d.getRole() == pyatspi.ROLE_TEXT]
    if len(description) != 1:
        fail(f"{len(description)} text panes in the window, not the one description pane")
    text = description[0].queryText()
    if not poll(lambda: program[2] in text.getText(0, -1)):
        fail(f"the description pane says {text.getText(0, -1)!r}, not \"{program[1]}\"'s {program[2]!r}")
    print(f"selected \"{program[1]}\" under \"{branch}\"")

    press(window, names, CMD_RUN)


def press(window, names, command):
    """Presses the one button of a command through its Press action."""
    found = [b for b in (d for d in descendants(window) if d.getRole() == pyatspi.ROLE_PUSH_BUTTON)
             if names.get(b.name) == command]
    if len(found) != 1:
        fail(f"{len(found)} buttons of command {command} in the window, not one")
    name = found[0].name
    if not found[0].queryAction().doAction(action_names(found[0]).index("Press")):
        fail(f"button \"{name}\" refused its Press action")
    print(f"pressed \"{name}\"")


def main():
    mode, pid, disc = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    window = player_window(pid)
    names = check_buttons(window, disc)
    if mode == "buttons":
        press(window, names, CMD_CLOSE)
        return
    check_decorations(window)
    items = menu_items(disc)
    tree = the_tree(window)
    check_tree(tree, items)
    run_first_program(window, tree, items, names, sys.argv[4])


if __name__ == "__main__":
    main()
