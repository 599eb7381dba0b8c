#!/usr/bin/env python3
"""The start-up cache's figures: the time to the first window of a Swing application under
Xvfb, plain against cached, on the host's OpenJDK 17 and, where present, Temurin 25; and the
cost of the first, cache-making start. The runtimes get the command lines `pravonix
preview` shows for a shipped runtime with the host JDK's release file, so the options are
the launcher's own; the making start's file is created, checked and published with the
steps the launcher runs after the application's end (docs/startup-cache.md).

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


class Failed(Exception):
    pass


def build_app(work):
    source = work / "src" / "bench" / "Window.java"
    source.parent.mkdir(parents=True)
    source.write_text(SWING_APP)
    subprocess.run([str(JAVAC), "--release", "11", "-d", str(work / "classes"), str(source)], check=True)
    (work / "manifest.txt").write_text("Main-Class: bench.Window\n")
    subprocess.run([str(JAR), "cfm", str(work / "app.jar"), str(work / "manifest.txt"), "-C", str(work / "classes"),
                    "."], check=True)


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
    def __init__(self, build, work, jdk):
        self.tool = build / "pravonix"
        self.stub = build / "host" / "builder-fixture" / "stub.exe"
        self.work, self.jdk = work, jdk
        self.cache = work / "cache"
        self.cache.mkdir()
        (work / "jre" / "bin").mkdir(parents=True)
        shutil.copyfile(jdk / "release", work / "jre" / "release")
        (work / "jre" / "bin" / "javaw.exe").write_bytes(b"MZ")
        (work / "app.toml").write_text(CONFIG)
        subprocess.run([str(self.tool), "wrap", str(work / "app.toml"), "--launcher", str(self.stub),
                        "-o", str(work / "app.exe")], check=True, capture_output=True)

    def preview(self):
        result = subprocess.run([str(self.tool), "preview", str(self.work / "app.exe"), "--at", "C:\\App\\app.exe",
                                 "--format", "json", "--map", f"C:\\Cache={self.cache}"],
                                check=True, capture_output=True, text=True)
        report = json.loads(result.stdout)
        return report["child"]["command_line"], report["startup_cache"]

    def host(self, word):
        word = word.replace("C:\\App\\jre\\bin\\javaw.exe", str(self.jdk / "bin" / "java"))
        word = word.replace("C:\\App\\app.jar", str(self.work / "app.jar"))
        at = word.find("C:\\Cache\\")
        if at >= 0:
            word = word[:at] + str(self.cache / word[at + len("C:\\Cache\\"):])
        return word

    def command(self, line):
        return [self.host(word) for word in split(line)]

    def run(self, words, display):
        """Seconds to the window and to the end."""
        began = time.perf_counter()
        process = subprocess.Popen(words, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, cwd=self.work,
                                   env={**os.environ, "DISPLAY": display})
        line = process.stdout.readline()
        shown = time.perf_counter() - began
        process.wait(timeout=120)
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

    def finish(self, plan):
        """The steps after a making start, as the launcher runs them: create (the AOT cache),
        validate, publish under the name with the size. Seconds they took."""
        java, jar = str(self.jdk / "bin" / "java"), str(self.work / "app.jar")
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
            with tempfile.TemporaryDirectory(prefix="pravonix-bench-cache-") as folder:
                work = Path(folder)
                build_app(work)
                setup = Setup(build, work, jdk)
                line, plan = setup.preview()
                if plan["step"] != "make":
                    raise Failed(f"the first preview does not make a cache: {plan}")
                plain_words = [word for word in setup.command(line) if word not in split(plan["options"]) and
                               word not in [setup.host(w) for w in split(plan["options"])]]
                setup.run(plain_words, display)  # the file system's caches warm
                plain = []
                for _ in range(runs):
                    plain.append(setup.run(plain_words, display)[0])
                making_window, making_end = setup.run(setup.command(line), display)
                after = setup.finish(plan)
                line, plan = setup.preview()
                if plan["step"] != "use":
                    raise Failed(f"the second preview does not use the cache: {plan}")
                cached = [setup.run(setup.command(line), display)[0] for _ in range(runs)]
                p, c = statistics.median(plain), statistics.median(cached)
                rows.append((f"{name}: time to the first window, plain / cached (medians of {runs})",
                             f"{p:.3f} / {c:.3f} s, ratio {c / p:.2f}", f"<= {goal}", c / p <= goal))
                rows.append((f"  the first, cache-making start: to its window / to its end / publishing after it",
                             f"{making_window:.3f} / {making_end:.3f} / {after:.3f} s", "", None))
    finally:
        server.kill()
        server.wait()
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()
    for name, measured, goal, ok in measure(Path(args.build).resolve(), args.runs):
        verdict = "" if ok is None else ("met" if ok else "MISSED")
        print(f"{name:<78} {measured:<36} {goal:<8} {verdict}".rstrip())
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (Failed, subprocess.CalledProcessError) as failure:
        print(f"bench: FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
