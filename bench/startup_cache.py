#!/usr/bin/env python3
"""The start-up cache's figures: the time to the first window of a Swing application under
Xvfb, plain against cached, on the host's OpenJDK 17 and, where present, Temurin 25; and the
cost of the first, cache-making start. Two applications: a small window of our own, and
Debian's jEdit (package jedit, installed by `tools/setup.sh bench`). The runtimes get the
command lines `pravonix preview` shows for a shipped runtime with the host JDK's release
file, so the options are the launcher's own; the making start's file is created, checked
and published with the steps the launcher runs after the application's end
(docs/startup-cache.md).

    startup_cache.py BUILD_DIR [--runs N]     (also part of `make bench`)
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

JDKS = [("OpenJDK 17", Path("/usr/lib/jvm/java-17-openjdk-amd64"), 0.8),
        ("Temurin 25", Path("/usr/lib/jvm/temurin-25-jdk-amd64"), 0.6)]
JAVAC = Path("/usr/lib/jvm/java-17-openjdk-amd64/bin/javac")
JAR = Path("/usr/lib/jvm/java-17-openjdk-amd64/bin/jar")

# A window with a menu, a table and a tree: it prints "shown" once the window has opened and
# painted, then ends.
SWING_APP = r"""
package bench;
import javax.swing.*;
import javax.swing.table.DefaultTableModel;
import java.awt.event.*;
public class Window {
  public static void main(String[] args) throws Exception {
    SwingUtilities.invokeLater(() -> {
      JFrame frame = new JFrame("Pravonix bench");
      JMenuBar bar = new JMenuBar();
      JMenu file = new JMenu("File");
      file.add(new JMenuItem("Open")); file.add(new JMenuItem("Quit"));
      bar.add(file); bar.add(new JMenu("Edit"));
      frame.setJMenuBar(bar);
      DefaultTableModel model = new DefaultTableModel(new String[] {"name", "size", "kind"}, 0);
      for (int i = 0; i < 200; i++) model.addRow(new Object[] {"item " + i, i * 17, i % 2 == 0 ? "file" : "folder"});
      JSplitPane split = new JSplitPane(JSplitPane.HORIZONTAL_SPLIT, new JScrollPane(new JTree()),
                                        new JScrollPane(new JTable(model)));
      frame.add(split);
      frame.setSize(800, 600);
      frame.addWindowListener(new WindowAdapter() {
        public void windowOpened(WindowEvent e) {
          SwingUtilities.invokeLater(() -> { System.out.println("shown"); System.out.flush(); System.exit(0); });
        }
      });
      frame.setVisible(true);
    });
  }
}
"""

CONFIG = """[runtime]
bundled = "jre"
[application]
jar = "app.jar"
startup_cache = true
startup_cache_folder = 'C:\\Cache'
[messages]
startup_error = "failed"
"""

# jEdit prints nothing of its own when its window opens, and it sends System.out to its
# activity log. So a small class on the class path watches for the same event as the small
# window above, the first frame's WINDOW_OPENED, then prints "shown" on the process's own
# standard output and ends the runtime, as the small window does. jEdit's -run= script,
# which it runs before it opens its first view, starts the watch. Not a Java agent: Java 17
# refuses to write its dynamic archive with one ("Must enable AllowArchivingWithJavaAgent"),
# and ends at once with exit code 1.
FIRST_WINDOW = r"""
package bench;
import java.awt.*;
import java.awt.event.WindowEvent;
import java.io.*;
import javax.swing.SwingUtilities;
public final class FirstWindow {
  public static void watch() {
    PrintStream out = new PrintStream(new FileOutputStream(FileDescriptor.out), true);
    Toolkit.getDefaultToolkit().addAWTEventListener(event -> {
      if (event.getID() == WindowEvent.WINDOW_OPENED && event.getSource() instanceof Frame)
        SwingUtilities.invokeLater(() -> { out.println("shown"); System.exit(0); });
    }, AWTEvent.WINDOW_EVENT_MASK);
  }
}
"""
# Through reflection, so that BeanShell does not search the class path for the name.
FIRST_WINDOW_SCRIPT = 'Class.forName("bench.FirstWindow").getMethod("watch", new Class[0]).invoke(null, new Object[0]);\n'

JEDIT_HOME = Path("/usr/share/jedit")
# jEdit as Debian starts it (/usr/bin/jedit): its main class over jedit.jar, which lies in
# its own folder (jEdit finds its modes and properties beside the jar). That folder appears
# as C:\jEdit. A fresh settings folder each start (the bench adds -settings=), no splash, no
# edit server, no background mode (so the runtime ends with its last window); the watch
# for the first window on the class path beside it.
JEDIT_CONFIG = """[runtime]
bundled = "jre"
[application]
main_class = "org.gjt.sp.jedit.jEdit"
class_path = ['C:\\jEdit\\jedit.jar', '%EXEDIR%\\first-window.jar']
arguments = ["-nosplash", "-noserver", "-nobackground", '-run=C:\\App\\first-window.bsh']
startup_cache = true
startup_cache_folder = 'C:\\Cache'
[messages]
startup_error = "failed"
"""


class Failed(Exception):
    pass


def build_jar(work, name, source_text, class_name, manifest):
    source = work / "src" / name / (class_name + ".java")
    source.parent.mkdir(parents=True)
    source.write_text(source_text)
    classes = work / "classes" / name
    subprocess.run([str(JAVAC), "--release", "11", "-d", str(classes), str(source)], check=True)
    (work / "manifest.txt").write_text(manifest)
    subprocess.run([str(JAR), "cfm", str(work / name), str(work / "manifest.txt"), "-C", str(classes), "."],
                   check=True)


class Example:
    """The small window of our own, started with -jar from the executable's folder."""
    name = "the example window"
    config = CONFIG

    def prepare(self, work):
        build_jar(work, "app.jar", SWING_APP, "Window", "Main-Class: bench.Window\n")

    def folders(self, work):
        return {}

    def arguments(self, work):
        return []

    def before_start(self, work):
        pass


class JEdit:
    """Debian's jEdit, from its own folder, with a fresh settings folder at each start."""
    name = "jEdit"
    config = JEDIT_CONFIG

    def prepare(self, work):
        if not (JEDIT_HOME / "jedit.jar").is_file():
            raise Failed(f"no {JEDIT_HOME / 'jedit.jar'}: tools/setup.sh bench installs Debian's jedit")
        version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "jedit"], capture_output=True, text=True)
        if version.returncode == 0:
            self.name = "jEdit " + version.stdout.split("+")[0]
        build_jar(work, "first-window.jar", FIRST_WINDOW, "FirstWindow", "")
        (work / "first-window.bsh").write_text(FIRST_WINDOW_SCRIPT)

    def folders(self, work):
        return {"C:\\jEdit": JEDIT_HOME}

    def arguments(self, work):
        return ["-settings=" + str(work / "settings")]

    def before_start(self, work):
        shutil.rmtree(work / "settings", ignore_errors=True)


APPLICATIONS = [Example(), JEdit()]


def split(line):
    words, word, quoted, anything = [], "", False, False
    for c in line:
        if c == '"':
            quoted, anything = not quoted, True
        elif c == " " and not quoted:
            if anything:
                words.append(word)
            word, anything = "", False
        else:
            word, anything = word + c, True
    if anything:
        words.append(word)
    return words


class Setup:
    def __init__(self, build, work, jdk, app):
        self.tool = build / "pravonix"
        self.stub = build / "host" / "builder-fixture" / "stub.exe"
        self.work, self.jdk, self.app = work, jdk, app
        self.cache = work / "cache"
        self.cache.mkdir()
        (work / "jre" / "bin").mkdir(parents=True)
        shutil.copyfile(jdk / "release", work / "jre" / "release")
        (work / "jre" / "bin" / "javaw.exe").write_bytes(b"MZ")
        (work / "app.toml").write_text(app.config)
        subprocess.run([str(self.tool), "wrap", str(work / "app.toml"), "--launcher", str(self.stub),
                        "-o", str(work / "app.exe")], check=True, capture_output=True)
        # Windows folders as the host has them, longest first; the runtime's program and the
        # executable's folder, the cache's folder and the application's own.
        folders = {"C:\\App\\jre\\bin\\javaw.exe": jdk / "bin" / "java", "C:\\App": work, "C:\\Cache": self.cache,
                   **app.folders(work)}
        self.folders = sorted(folders.items(), key=lambda item: -len(item[0]))

    def preview(self):
        maps = [word for folder, host in self.folders if folder not in ("C:\\App", "C:\\App\\jre\\bin\\javaw.exe")
                for word in ("--map", f"{folder}={host}")]
        result = subprocess.run([str(self.tool), "preview", str(self.work / "app.exe"), "--at", "C:\\App\\app.exe",
                                 "--format", "json", *maps, "--", *self.app.arguments(self.work)],
                                check=True, capture_output=True, text=True)
        report = json.loads(result.stdout)
        return report["child"]["command_line"], report["startup_cache"]

    def host(self, word):
        if ";" in word:  # a class path
            return os.pathsep.join(self.host(entry) for entry in word.split(";"))
        for folder, host in self.folders:
            at = word.find(folder)
            if at >= 0 and (len(word) == at + len(folder) or word[at + len(folder)] == "\\"):
                return word[:at] + str(host) + word[at + len(folder):].replace("\\", "/")
        return word

    def command(self, line):
        return [self.host(word) for word in split(line)]

    def class_path(self, line):
        """The class path the launcher hands the creation and check steps: the jar in the
        -jar form, the -cp entries otherwise."""
        words = self.command(line)
        for option in ("-jar", "-cp", "-classpath"):
            if option in words:
                return words[words.index(option) + 1]
        raise Failed(f"no class path in {line}")

    def run(self, words, display):
        """Seconds to the window and to the end."""
        self.app.before_start(self.work)
        began = time.perf_counter()
        process = subprocess.Popen(words, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, cwd=self.work,
                                   env={**os.environ, "DISPLAY": display})
        watchdog = threading.Timer(120, process.kill)
        watchdog.start()
        try:
            line = process.stdout.readline()
            shown = time.perf_counter() - began
            process.wait()
        finally:
            watchdog.cancel()
        ended = time.perf_counter() - began
        if line.strip() != b"shown":
            raise Failed(f"no window from {' '.join(words)}")
        return shown, ended

    def quiet(self, words):
        began = time.perf_counter()
        code = subprocess.run(words, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=self.work).returncode
        if code != 0:
            raise Failed(f"exit code {code} from {' '.join(words)}")
        return time.perf_counter() - began

    def finish(self, plan, jar):
        """The steps after a making start, as the launcher runs them: create (the AOT cache),
        validate, publish under the name with the size. Seconds they took."""
        java = str(self.jdk / "bin" / "java")
        work = Path(self.host(plan["work"]))
        spent = 0.0
        if plan["mechanism"] == "AOT cache":
            spent += self.quiet([java, "-XX:AOTMode=create", "-XX:AOTConfiguration=" + self.host(plan["configuration"]),
                                 "-XX:AOTCache=" + str(work), "-Xlog:disable", "-Xlog:all=off", "-cp", jar])
            Path(self.host(plan["configuration"])).unlink()
            check = ["-XX:AOTCache=" + str(work), "-XX:AOTMode=on"]
        else:
            check = ["-XX:SharedArchiveFile=" + str(work), "-Xshare:on"]
        spent += self.quiet([java] + check + ["-Xlog:disable", "-Xlog:all=off", "-XX:-CreateCoredumpOnCrash",
                                              "-cp", jar, "-version"])
        suffix = ".aot" if plan["mechanism"] == "AOT cache" else ".jsa"
        work.rename(self.cache / f"{plan['key']}_{work.stat().st_size}{suffix}")
        return spent


def start_xvfb():
    for number in range(140, 200):
        if not Path(f"/tmp/.X11-unix/X{number}").exists() and not Path(f"/tmp/.X{number}-lock").exists():
            server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(100):
                if Path(f"/tmp/.X11-unix/X{number}").exists():
                    return server, f":{number}"
                time.sleep(0.05)
            server.kill()
    raise Failed("no Xvfb display")


def measure(build, runs):
    """Rows (figure, measured, goal, verdict or None) of the start-up cache."""
    rows = []
    server, display = start_xvfb()
    try:
        for name, jdk, goal in JDKS:
            if not (jdk / "bin" / "java").exists():
                rows.append((f"{name}: not in /usr/lib/jvm, skipped", "", "", None))
                continue
            for app in APPLICATIONS:
                with tempfile.TemporaryDirectory(prefix="pravonix-bench-cache-") as folder:
                    rows += measure_one(build, Path(folder), jdk, app, display, runs, name, goal)
    finally:
        server.kill()
        server.wait()
    return rows


def measure_one(build, work, jdk, app, display, runs, name, goal):
    app.prepare(work)
    setup = Setup(build, work, jdk, app)
    line, plan = setup.preview()
    if plan["step"] != "make":
        raise Failed(f"the first preview does not make a cache: {plan}")
    jar = setup.class_path(line)
    options = split(plan["options"])
    plain_words = [word for word in setup.command(line) if word not in options and
                   word not in [setup.host(w) for w in options]]
    setup.run(plain_words, display)  # the file system's caches warm
    making_window, making_end = setup.run(setup.command(line), display)
    after = setup.finish(plan, jar)
    line, plan = setup.preview()
    if plan["step"] != "use":
        raise Failed(f"the second preview does not use the cache: {plan}")
    cached_words = setup.command(line)
    # Plain and cached starts take turns, so that the shared machine's load falls on both.
    plain, cached = [], []
    for _ in range(runs):
        plain.append(setup.run(plain_words, display)[0])
        cached.append(setup.run(cached_words, display)[0])
    p, c = statistics.median(plain), statistics.median(cached)
    return [(f"{name}, {app.name}: time to the first window, plain / cached (medians of {runs})",
             f"{p:.3f} / {c:.3f} s, ratio {c / p:.2f}", f"<= {goal}", c / p <= goal),
            ("  the first, cache-making start: to its window / to its end / publishing after it",
             f"{making_window:.3f} / {making_end:.3f} / {after:.3f} s", "", None)]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()
    for name, measured, goal, ok in measure(Path(args.build).resolve(), args.runs):
        verdict = "" if ok is None else ("met" if ok else "MISSED")
        print(f"{name:<92} {measured:<36} {goal:<8} {verdict}".rstrip())
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (Failed, subprocess.CalledProcessError) as failure:
        print(f"bench: FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
