#!/usr/bin/env python3
"""What a blind user hears, from the screen reader itself.

Starts Debian's screen reader Orca on a display of its own (Xvfb, a window manager, a
D-Bus session bus and the accessibility bus, speech-dispatcher with espeak-ng whose sound
goes to ALSA's null device), then the real Lexorama on a copy of the sample dictionary in
a scratch folder, beside the real Relexo, against the test web server. It drives them by
keyboard as a blind user would and reads what Orca says from its debug output (one
"SPEECH OUTPUT: '...'" line per utterance):

  the main window: the word typed and Enter, each result line on Down, the name of each
  control on Tab; the information window: a link's words on Tab, the notice of the
  running version check (the server answers slowly), the new version's box read whole;
  Relexo: each step when it runs and when it ends, then Lexorama again.

    test_screen_reader.py --lexorama PATH --relexo PATH --sample LEXOTOT.TXT --server http_server.py

Exits 0 when all was heard, 1 when not (what was missing, and the last utterances), 77
(skipped, with the reason) where Orca cannot run: a program or the French locale missing,
or another Orca of this user (Orca refuses to start beside it). Everything it starts is
ended when it ends, whatever happens. Orca writes its debug file through a pseudo-terminal:
a file of its own would be flushed only by whole blocks.
"""

import argparse
import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import tty
import zipfile

SKIP = 77
AT_SPI_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
MARKER = "LEXO_SCREEN_READER_RUN"  # in the environment of everything this run starts


class Skip(Exception):
    pass


class Failure(Exception):
    pass


class OrcaRecord:
    """Orca's debug output, read from a pseudo-terminal as it comes, and its utterances."""

    UTTERANCE = re.compile(r"SPEECH OUTPUT: '(.*)'\s*\{[^{}]*\}\s*$", re.S)

    def __init__(self, log_path):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)
        self.log = open(log_path, "wb")
        self.utterances = []
        self.lines = []  # every line, for what Orca did without a word
        self.lock = threading.Lock()
        self.pending = None  # an utterance whose closing line has not come yet
        self.rest = b""
        self.running = True
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while self.running:
            ready, _, _ = select.select([self.master], [], [], 0.1)
            if not ready:
                continue
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            self.log.write(data)
            lines = (self.rest + data).split(b"\n")
            self.rest = lines.pop()
            for line in lines:
                self._line(line.decode("utf-8", "replace").rstrip("\r"))

    def _line(self, line):
        with self.lock:
            self.lines.append(line)
        if self.pending is not None:
            self.pending += "\n" + line.strip()
        elif "SPEECH OUTPUT: '" in line:
            self.pending = line[line.index("SPEECH OUTPUT: '"):]
        else:
            return
        match = self.UTTERANCE.match(self.pending)
        if match:
            with self.lock:
                self.utterances.append(match.group(1).strip())
            self.pending = None
        elif self.pending.count("\n") > 50:
            self.pending = None

    def mark(self):
        with self.lock:
            return len(self.utterances)

    def since(self, mark):
        with self.lock:
            return self.utterances[mark:]

    def wait(self, pattern, mark, timeout, what):
        """The first utterance from `mark` on that matches; its index and text."""
        regex = re.compile(pattern, re.S)
        deadline = time.monotonic() + timeout
        while True:
            with self.lock:
                for i in range(mark, len(self.utterances)):
                    if regex.search(self.utterances[i]):
                        return i, self.utterances[i]
            if time.monotonic() > deadline:
                raise Failure("%s: not heard within %g s (pattern %r)" % (what, timeout, pattern))
            time.sleep(0.05)

    def wait_line(self, pattern, timeout, what):
        """Waits for a line of Orca's record, said or not."""
        regex = re.compile(pattern)
        deadline = time.monotonic() + timeout
        seen = 0
        while True:
            with self.lock:
                lines = self.lines[seen:]
                seen = len(self.lines)
            if any(regex.search(line) for line in lines):
                return
            if time.monotonic() > deadline:
                raise Failure("%s: not in Orca's record within %g s" % (what, timeout))
            time.sleep(0.05)

    def line_mark(self):
        with self.lock:
            return len(self.lines)

    def close(self):
        self.running = False
        self.thread.join(2)
        self.log.close()
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass


class Run:
    def __init__(self, args, scratch):
        self.args = args
        self.scratch = scratch
        self.children = []
        self.env = None
        self.record = None

    # ---- set-up ---------------------------------------------------------------------

    def check_machine(self):
        for program in ("orca", "Xvfb", "openbox", "xdotool", "dbus-daemon", "speech-dispatcher"):
            if shutil.which(program) is None:
                raise Skip("%s is not installed (scripts/setup.sh --screen-reader installs it)" % program)
        if not os.access(AT_SPI_LAUNCHER, os.X_OK):
            raise Skip("%s is missing (package at-spi2-core)" % AT_SPI_LAUNCHER)
        locales = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower()
        if "fr_fr.utf8" not in locales.split():
            raise Skip("the locale fr_FR.UTF-8 is not generated (scripts/setup.sh --screen-reader generates it)")
        others = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True,
                                text=True).stdout.split()
        if others:
            raise Skip("another Orca of this user runs (pid %s): Orca refuses to start beside it"
                       % ", ".join(others))

    @staticmethod
    def die_with_parent():
        # Killed with this script too (a time-out of the test runner): no Orca is left
        # behind to stop the next run.
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG

    def start(self, argv, env=None, cwd=None, **kwargs):
        process = subprocess.Popen(argv, env=env or self.env, cwd=cwd, stdin=subprocess.DEVNULL,
                                   preexec_fn=self.die_with_parent, **kwargs)
        self.children.append(process)
        return process

    def set_up(self):
        home = os.path.join(self.scratch, "home")
        runtime = os.path.join(self.scratch, "run")
        os.makedirs(os.path.join(home, "Documents"))
        os.makedirs(runtime, mode=0o700)
        # Speech goes nowhere: no sound card is needed, and none is used.
        speechd = os.path.join(home, ".config", "speech-dispatcher")
        os.makedirs(speechd)
        with open(os.path.join(speechd, "speechd.conf"), "w") as f:
            f.write('AudioOutputMethod "alsa"\nAudioALSADevice "null"\n'
                    'AddModule "espeak-ng" "sd_espeak-ng" "/etc/speech-dispatcher/modules/espeak-ng.conf"\n'
                    'DefaultModule espeak-ng\n')
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "DBUS_", "XDG_", "LC_", "AT_SPI", "WAYLAND"))}
        env.update({MARKER: self.scratch, "HOME": home, "XDG_RUNTIME_DIR": runtime,
                    "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                    "LANG": "fr_FR.UTF-8", "LC_ALL": "fr_FR.UTF-8", "LANGUAGE": "fr"})
        env.pop("DISPLAY", None)

        # The display, its number written by the server once it listens.
        read_end, write_end = os.pipe()
        self.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                   env=env, pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = self.read_line(read_end, 20, "Xvfb gave no display number")
        os.close(read_end)
        env["DISPLAY"] = ":" + number

        bus = self.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        env["DBUS_SESSION_BUS_ADDRESS"] = self.read_line(bus.stdout.fileno(), 20, "no D-Bus session bus")
        self.env = env
        self.start([AT_SPI_LAUNCHER, "--launch-immediately"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
        self.start(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        self.record = OrcaRecord(os.path.join(self.scratch, "orca-debug.txt"))
        said = os.path.join(self.scratch, "orca-output.txt")
        with open(said, "wb") as out:
            orca = self.start(["orca", "--debug-file=" + self.record.path], stdout=out, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 60
        while self.record.mark() == 0:
            if orca.poll() is not None:
                # Another Orca of this user started since the check above.
                raise Skip("Orca did not start: " + open(said, errors="replace").read().strip())
            if time.monotonic() > deadline:
                raise Failure("Orca said nothing within 60 s of its start")
            time.sleep(0.05)

    @staticmethod
    def read_line(fd, timeout, failure):
        data = b""
        deadline = time.monotonic() + timeout
        while not data.endswith(b"\n"):
            ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                raise Failure(failure)
            chunk = os.read(fd, 4096)
            if not chunk:
                raise Failure(failure)
            data += chunk
        return data.decode().strip()

    def start_server(self):
        root = os.path.join(self.scratch, "server")
        os.makedirs(root)
        with open(os.path.join(root, "LEXVERS.TXT"), "wb") as f:
            f.write(b"LEX26130")
        with open(self.args.sample, "rb") as f:
            newer = f.read().replace(b"~ LEX26120 ~", b"~ LEX26130 ~")
        with zipfile.ZipFile(os.path.join(root, "LEX26130.ZIP"), "w") as z:
            z.writestr("LEX26130.TXT", newer)
        port_file = os.path.join(root, "port")
        # A slow server: the version check and the download each wait on it.
        self.start([sys.executable, self.args.server, "--root", root, "--port-file", port_file,
                    "--log", os.path.join(root, "requests.log"), "--delay", "2", "--idle-exit", "300"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while not (os.path.exists(port_file) and open(port_file).read().strip()):
            if time.monotonic() > deadline:
                raise Failure("the test server did not start")
            time.sleep(0.05)
        return "127.0.0.1:" + open(port_file).read().strip()

    def start_lexorama(self, server):
        folder = os.path.join(self.scratch, "lexorama")
        os.makedirs(folder)
        shutil.copy(self.args.sample, os.path.join(folder, "LEXOTOT.TXT"))
        # As the programs are installed: each finds the other in the current folder.
        for program in (self.args.lexorama, self.args.relexo):
            shutil.copy(program, folder)
        env = dict(self.env, QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_QPA_PLATFORM="xcb", LEXORAMA_SERVER=server)
        self.start([os.path.join(folder, os.path.basename(self.args.lexorama))], env=env, cwd=folder,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    # ---- the keyboard -----------------------------------------------------------------

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "60"] + list(keys), env=self.env, check=True)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "60", text], env=self.env, check=True)

    def heard(self, pattern, mark, timeout, what):
        return self.record.wait(pattern, mark, timeout, what)

    def settle(self, quiet=0.7, timeout=15):
        """Waits until Orca has said nothing for `quiet` seconds: what comes next is the
        answer to the next key."""
        deadline = time.monotonic() + timeout
        count, since = self.record.line_mark(), time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.05)
            now = self.record.line_mark()
            if now != count:
                count, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return

    def tab_until(self, pattern, limit, what, keys=("Tab",)):
        """Presses Tab until `pattern` is heard; each press must be answered by a name."""
        names = []
        for _ in range(limit):
            self.settle()
            mark = self.record.mark()
            self.key(*keys)
            # Orca echoes the key first ("tabulation"), then says what has the focus.
            echo, _ = self.heard(r"^(tabulation|maj gauche)", mark, 10, what + ": the key's echo")
            _, said = self.heard(r"^(?!tabulation|maj gauche)\S", echo + 1, 10, what + ": a name after Tab")
            names.append(said)
            if re.search(pattern, said):
                return names
        raise Failure("%s: never heard after %d Tab (heard %r)" % (what, limit, names))

    # ---- the walk ---------------------------------------------------------------------

    def walk(self):
        server = self.start_server()
        mark = self.record.mark()
        self.start_lexorama(server)
        self.heard(r"Lexorama v4\.2\s+~\s+8164 mots", mark, 60, "the main window's title")
        self.heard(r"Ecrire le mot recherché", mark, 30, "the word box, focused at the start")
        self.settle()

        # A word, Enter, then the result line by line.
        self.type("chat")
        self.key("Return")
        # The focus goes to the result: Orca may say its first line or not, as the events
        # of the text written and of the focus come to it.
        self.record.wait_line(r"locusOfFocus: \[text \| Résultat de la recherche\]", 30, "the focus on the result")
        lines = []
        for _ in range(3):
            self.settle()
            down = self.record.mark()
            self.key("Down")
            lines.append(self.heard(r".", down, 10, "a result line on Down")[1])
        if "chat" not in lines:
            raise Failure("Down: the line of the word 'chat' was not read (heard %r)" % lines)

        # Tab: every control says its name, round to "Infos / MaJ".
        names = self.tab_until(r"^Infos / MaJ bouton", 30, "the main window's controls")
        for button in ("Mot", "Anagramme", "Conjugaison", "Mots masqués", "Tirage"):
            if not any(n.startswith(button + " bouton") for n in names):
                raise Failure("Tab in the main window: %r not heard (heard %r)" % (button, names))

        # The information window: a link of the page, the check, the whole box.
        mark = self.record.mark()
        self.key("Return")
        self.heard(r"Lexorama v4\.2 - Infos", mark, 20, "the information window")
        self.heard(r"Présentation de Lexorama", mark, 20, "the page, focused")
        link = self.tab_until(r"\S lien\b", 3, "a link of the page")[-1]
        if link.startswith("Présentation de Lexorama"):
            raise Failure("the link is named after the page: %r" % link)
        self.tab_until(r"^Vérifier la disponibilité d'une nouvelle version du dictionnaire bouton", 10,
                       "the check's button")
        mark = self.record.mark()
        self.key("Return")
        self.heard(r"Vérification en cours auprès du serveur, veuillez patienter", mark, 15,
                   "the running check's notice")
        self.heard(r"Nouvelle version du dictionnaire.*LEX26130.*Votre version de dictionnaire est la LEX26120"
                   r".*Voulez-vous mettre votre dictionnaire à jour", mark, 30, "the new version's box, whole")

        # Oui: Relexo takes over, then Oui there, and every step is told.
        self.tab_until(r"^Oui bouton", 3, "the box's Oui")
        mark = self.record.mark()
        self.key("Return")
        self.heard(r"Mise à jour du dictionnaire", mark, 30, "Relexo's window")
        self.heard(r"J'autorise Lexorama à envoyer des données au serveur", mark, 30, "Relexo's check box, focused")
        self.tab_until(r"^Oui bouton", 3, "Relexo's Oui")
        mark = self.record.mark()
        self.key("Return")
        self.heard(r"Lexorama v4\.2\s+~\s+8164 mots", mark, 90, "Lexorama back after the update")
        said = self.record.since(mark)
        # A lamp's state comes just after its name.
        told = [" ".join(said[i:i + 2]) for i in range(len(said))]
        for step in ("Téléchargement de LEX26130.ZIP", "Décompression de LEX26130.ZIP",
                     "Tri alphabétique de votre dictionnaire", "Effacement des fichiers temporaires"):
            for state in ("en cours", "terminé"):
                if not any(re.search(re.escape(step) + r".*\b" + state, s) for s in told):
                    raise Failure("Relexo: %r %s not heard" % (step, state))

    def tear_down(self):
        for process in reversed(self.children):
            if process.poll() is None:
                process.terminate()
        deadline = time.monotonic() + 3
        for process in reversed(self.children):
            try:
                process.wait(max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        # What they started in turn (the programs, the speech server, the registry) carries
        # this run's mark in its environment.
        needle = ("%s=%s" % (MARKER, self.scratch)).encode() + b"\0"
        for pid in os.listdir("/proc"):
            if not pid.isdigit() or int(pid) == os.getpid():
                continue
            try:
                with open("/proc/%s/environ" % pid, "rb") as f:
                    if needle in f.read():
                        os.kill(int(pid), signal.SIGKILL)
            except OSError:
                pass
        if self.record is not None:
            self.record.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("--lexorama", "--relexo", "--sample", "--server"):
        parser.add_argument(name, required=True)
    parser.add_argument("--keep", help="copy Orca's debug output here")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="lexo-screen-reader-") as scratch:
        run = Run(args, scratch)
        try:
            run.check_machine()
            run.set_up()
            run.walk()
        except Skip as skip:
            print("SKIP: " + str(skip))
            return SKIP
        except Failure as failure:
            print("FAILED: " + str(failure))
            if run.record is not None:
                print("Last utterances:\n  " + "\n  ".join(run.record.since(max(0, run.record.mark() - 40))))
            return 1
        finally:
            run.tear_down()
            if args.keep and os.path.exists(os.path.join(scratch, "orca-debug.txt")):
                shutil.copy(os.path.join(scratch, "orca-debug.txt"), args.keep)
        print("Heard: %d utterances, every window spoken" % run.record.mark())
        return 0


if __name__ == "__main__":
    sys.exit(main())
