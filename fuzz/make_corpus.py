#!/usr/bin/python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

A few meaningful inputs per target, in each target's input layout (see the comment at the
top of fuzz/<target>.cpp). The executables among the seeds are a minimal 32-bit image and
copies of it wrapped by the pravonix tool; they are only rewritten when the tool is given:
    fuzz/make_corpus.py [build/host/pravonix]   (Debian's python3, which has pefile)
"""
import os
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(ROOT, "corpus")
RS = b"\x1e"  # field separator
US = b"\x1f"  # separator inside a field


def fields(*parts):
    return RS.join(p if isinstance(p, bytes) else p.encode("latin-1") for p in parts)


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def config_index(config_id):
    """The index of a configuration id in the targets' id table."""
    return config_id - 1 if config_id <= 28 else 28 + config_id - 101


def minimal_image():
    """The same image as fuzz/support/builder_support.cpp builds."""
    f = bytearray(0x400)
    struct.pack_into("<H", f, 0, 0x5A4D)
    struct.pack_into("<I", f, 0x3C, 0x40)
    struct.pack_into("<I", f, 0x40, 0x00004550)
    coff, opt = 0x44, 0x58
    struct.pack_into("<HHIIIHH", f, coff, 0x14C, 1, 0, 0, 0, 0xE0, 0x0102)
    struct.pack_into("<H", f, opt, 0x10B)
    struct.pack_into("<I", f, opt + 16, 0x1000)
    struct.pack_into("<I", f, opt + 28, 0x400000)
    struct.pack_into("<II", f, opt + 32, 0x1000, 0x200)
    struct.pack_into("<H", f, opt + 40, 4)
    struct.pack_into("<H", f, opt + 48, 4)
    struct.pack_into("<II", f, opt + 56, 0x2000, 0x200)
    struct.pack_into("<H", f, opt + 68, 2)
    struct.pack_into("<I", f, opt + 92, 16)
    sec = opt + 0xE0
    f[sec:sec + 8] = b".text\0\0\0"
    struct.pack_into("<IIII", f, sec + 8, 0x10, 0x1000, 0x200, 0x200)
    struct.pack_into("<I", f, sec + 36, 0x60000020)
    f[0x200] = 0xC3
    return bytes(f)


def tiny_bitmap():
    pixels = b"\x20\x40\x80\x00"
    header = struct.pack("<IiiHHIIiiII", 40, 1, 1, 1, 24, 0, 4, 0, 0, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(header) + 4, 0, 0, 54) + header + pixels


def tiny_icon():
    image = struct.pack("<IiiHHIIiiII", 40, 1, 2, 1, 32, 0, 8, 0, 0, 0, 0) + b"\x80\x40\x20\xff" + b"\0" * 4
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 1, 1, 0, 0, 1, 32, len(image), 22) + image


MANIFEST = (b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            b'<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">\n'
            b'  <assemblyIdentity type="win32" name="Fuzz.App" version="1.0.0.0"/>\n</assembly>\n')

FULL_CONFIG = b"""[runtime]
bundled = "jre"
min_version = "1.6.0"
max_version = "1.8.0_999"
preference = "jdk-first"
private_process_name = true

[application]
main_class = "com.example.Main"
class_path = ["lib/*.jar", "conf"]
jvm_options = ["-Xss1m", "-Dapp.home=%EXEDIR%"]
arguments = "--mode fast"
working_directory = "work"
environment = ["A=1", "B=%A%2"]
priority = "above-normal"

[heap]
initial_mb = 32
max_percent = 50

[splash]
bitmap = "splash.bmp"
show = true
until_window = true
timeout = 60

[single_instance]
mutex = "FuzzAppMutex"
window_title = "Fuzz App"

[messages]
title = "Fuzz App"
startup_error = "Fuzz App could not be started."
download_url = "https://example.invalid/java"

[executable]
icon = "app.ico"
manifest = "app.manifest"
code_page = 1252

[version]
file_version = "1.2.3.4"
product_version = "1.2"
product_name = "Fuzz App"
"""

JAR_CONFIG = """[runtime]
bundled = "%EXEDIR%\\\\runtime"

[application]
jar = "app.jar"
jar_is_executable = false
jvm_options = "-Xmx1g"
stay_alive = true

[messages]
startup_error = "Caf\u00e9 could not start \u2013 sorry"

[executable]
code_page = 1250
""".encode("utf-8")


def launcher_seeds():
    t = "config_readers"
    write(t, "texts", fields("\xff\x01\x00", "jre\0", "1.6.0\0", "1.8.0_999\0", "true\0", "false\0", "60\0",
                             "true\0", "work\0", "true\0", "My App\0"))
    write(t, "unterminated", fields("\xff\x01\x00", "C:\\Java", "1.6", "", "true", "tru", "  -42x",
                                    "2147483648", "-2147483649", " +7\t"))
    write(t, "unloadable", fields("\x02\x01\x00", "jre\0", "1.6\0", "1.8\0", "true\0"))
    write(t, "long-value", fields("\xff\xff\x0b", "", "", "", "", "", "", "", "", "", "", "",
                                  "-Dsome.long.option=value "))

    t = "placeholders"
    reg = b"\x01Software\\App" + US + b"Home" + US + b"C:\\Data\0"
    write(t, "every-name", fields("\x09\x00\x01", "C:\\App\\run.exe", "",
                                  "%EXEDIR%\\lib;%EXEFILE%;%PWD%;%OLDPWD%;%HOME%;%HKEY_CURRENT_USER\\Software\\App\\Home%",
                                  "HOME=C:\\Users\\me\nPath=C:\\Windows", "C:\\Start", reg))
    write(t, "lone-percent", fields("\x03\x02\x01", "C:\\App\\run.exe", "-D", "50% off %HOME% and %", "HOME=x"))
    write(t, "unterminated-registry", fields(
        "\x02\x00\x01", "C:\\App\\run.exe", "", "%HKEY_CURRENT_USER\\Software\\App\\V%", "", "",
        b"\x01Software\\App" + US + b"V" + US + b"abc",
        b"\x01Software\\App" + US + b"W" + US + b"ab\0c"))
    write(t, "wow64-view", fields("\x06\x05\x01", "C:\\Program Files\\App\\app.exe", "",
                                  "%HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Path%\\bin", "", "",
                                  b"\x02SOFTWARE\\Vendor" + US + b"Path" + US + b"D:\\Vendor\0"))
    write(t, "long-variable", fields("\x09\x00\xff", "C:\\App\\run.exe", "", "[%BIG%]",
                                     "BIG=" + "x" * 120, "", ""))

    t = "options_file"
    write(t, "commented", fields("\x0b\x01\x00", "C:\\Apps\\Tool\\tool.exe", "-Xmx1g ",
                                 "-Xss1m\n# local settings\n-Dkey=value # note\n\n-Dx=1"))
    write(t, "crlf-eof", fields("\x06\x01\x00", "C:\\App\\run.exe", "", "-Da=1\r\n-Db=2\r\n\x1a-Dc=3\n"))
    write(t, "bom-nul", fields("\x05\x01\x00", "C:\\App\\run.exe", "", b"\xef\xbb\xbf-Da\0b\n\t-Dc=\"x y\"\n"))
    write(t, "at-the-limit", fields("\x08\xff\x00", "C:\\App\\run.exe", "-Dfirst ",
                                    "-Dlong.option.name=a.fairly.long.value.to.fill.the.buffer # with a comment\r\n"))
    write(t, "read-fails", fields("\x0b\x01\x02", "C:\\App\\run.exe", "-Da ", "-Db\n"))

    t = "strip_options"
    for name, text in [("debug", "run.exe --pvx-debug report.txt"),
                       ("several", "\"C:\\My App\\run.exe\"  \t a --pvx-no-splash --pvx-dont-wait b"),
                       ("joined", "run --pv--pvx-a x-"), ("inside", "\"run\"x--pvx-y z --pvx-"),
                       ("splash-err", "run --pvx-no-splash-err --pvx-default-proc"),
                       ("quoted", "\"run.exe\" \"--pvx-debug\" file \"C:\\My Files\\a b.txt\"")]:
        write(t, name, text.encode())

    t = "class_path"
    write(t, "wildcards", fields("\x1e\x01\x01\x20", "C:\\App\\run.exe", "%EXEDIR%\\lib\\*.jar;conf;;C:\\x\\?.jar",
                                 "app.jar", "com.example.Main", "-Dapp.home=%EXEDIR%", "", "--pvx-debug file.txt",
                                 "", "C:\\App\\lib\\a.jar\nC:\\App\\lib\\b.jar\nC:\\App\\lib\\sub\\\nC:\\x\\1.jar\n"))
    write(t, "executable-jar", fields("\x61\x01\x01\x10", "C:\\App\\run.exe", "", "", "", "", "--verbose",
                                      "a \"b c\" --pvx-dont-wait", "-Dfrom.file=1\n# c\n"))
    write(t, "jar-and-heap", fields("\x18\x01\x01\x40", "C:\\App\\run.exe", "", "lib\\app.jar", "", "-Xss2m",
                                    "", "", "", "", "64", "10", "512", "50"))
    write(t, "closing-backslash", fields("\x06\x01\x01\x20", "C:\\App\\run.exe",
                                         "%LIBS%\\*.jar;lib\\a.jar;conf\\", "", "com.example.Main"))
    write(t, "too-long", fields("\x06\xff\x01\x20", "C:\\App\\run.exe",
                                "C:\\a\\rather\\long\\folder\\name\\for\\one\\library\\file\\of\\the\\app.jar;" * 2,
                                "", "Main"))

    t = "environment"
    write(t, "entries", fields("\x02\x01", "JAVA_HOME=%EXEDIR%\\jre\tAPP_MODE=test\t\tNOEQUALS\t=no name\tB=%APP_MODE%;2",
                               "Path=C:\\Windows", "C:\\App\\run.exe"))
    write(t, "unterminated", fields("\x01\x01", "A=1\tB=%A%%A%", "", "C:\\App\\run.exe"))
    write(t, "long", fields("\x02\xff", "LONG=%EXEDIR%%EXEDIR%%EXEDIR%\t", "", "C:\\Some Folder\\App\\run.exe"))

    t = "registry_search"
    jre, jdk, ibm_jre = b"\x10", b"\x11", b"\x12"
    write(t, "both-kinds", fields("\x01\x00\x06", "1.6", "", jre + b"1.8.0_202" + US + b"C:\\Java\\jre8\0",
                                  jdk + b"11.0.2" + US + b"C:\\Java\\jdk11\0", jre + b"1.5.0" + US + b"C:\\old\0"))
    write(t, "range-and-kit", fields("\x02\x02\x05", "1.7", "1.8.0_999", jdk + b"1.8.0_40" + US + b"C:\\jdk\\",
                                     jre + b"1.9" + US + b"C:\\jre9\0", jre + b"1.7.0" + US + b"C:\\jre7\0"))
    write(t, "wow64-views", fields("\x01\x01\x06", "1.6", "", b"\x14" + b"1.8.0" + US + b"C:\\64\\jre\0",
                                   b"\x18" + b"1.8.1" + US + b"C:\\both\\jre\0", jre + b"1.8.2" + US + b"C:\\32\0"))
    write(t, "long-names", fields("\x01\x00\x07", "1", "", jre + b"1." + b"9" * 125 + US + b"C:\\127\0",
                                  jre + b"1." + b"8" * 126 + US + b"C:\\128\0", jdk + b"1." + b"7" * 210 + US + b"C:\\k"))
    write(t, "ibm-unterminated", fields("\x00\x00\x03", "", "", ibm_jre + b"1.4.2" + US + b"C:\\IBM\\java",
                                        b"\x00" + b"9" + US + b"no home"))

    t = "installed_search"
    # layout bits 0-2, user's root 8, views 16/32, launcher present 64
    temurin, microsoft, zulu, liberica, javasoft = b"\x40", b"\x42", b"\x43", b"\x44", b"\x47"
    done = "adoptium;microsoft;javasoft-9;zulu;liberica;semeru;javasoft"

    def release(version):
        return US + ('IMPLEMENTOR="X"\r\nJAVA_VERSION="' + version + '"\r\n').encode("latin-1")

    write(t, "oracle-temurin-zulu", fields("\x06\x00\x04", "1.8", "", done,
                                           javasoft + b"1.8.0_381" + US + b"C:\\Java\\jre8" + release("1.8.0_381"),
                                           temurin + b"17.0.9.9" + US + b"C:\\Temurin\\" + release("17.0.9"),
                                           zulu + b"zulu-21" + US + b"C:\\Zulu21" + release("21.0.1")))
    write(t, "user-stale-view32", fields("\x07\x01\x05", "17", "21.999", "microsoft;liberica;java_home",
                                         microsoft[:0] + b"\x02" + b"21.0.1" + US + b"C:\\Gone",
                                         b"\x4c" + b"jdk-17" + US + b"C:\\User17",
                                         b"\x64" + b"jdk-21" + US + b"C:\\Lib21" + release("21.0.1"),
                                         liberica + b"jdk-19" + US + b"C:\\Lib19" + release("19")))
    write(t, "text-order-and-release-lines", fields("\x02\x02\x03", "1.6.0", "", "zulu;unknown;;adoptium",
                                                    zulu + b"zulu-9" + US + b"C:\\Z9" + US +
                                                    b"JAVA_VERSION=9.0.4\nJAVA_VERSION_DATE=x\n",
                                                    temurin + b"17" + US + b"C:\\T17" + US + b"JAVA_VERSION=\"17"))

    t = "assemble_launch"

    def cfg(config_id, text):
        return bytes([config_index(config_id)]) + text.encode("latin-1") + b"\0"

    def item(kind, data):
        return bytes([kind]) + (data if isinstance(data, bytes) else data.encode("latin-1"))

    write(t, "shipped-classpath", fields("\x00\x20", "--pvx-debug report.txt", "C:\\App\\run.exe",
                                         cfg(1, "jre"), cfg(101, "Cannot start"), cfg(15, "app.Main"),
                                         cfg(16, "lib\\*.jar;%EXEDIR%\\conf"), cfg(12, "-Dx=%EXEDIR%"),
                                         cfg(25, "32"), cfg(28, "25"),
                                         item(0x81, "C:\\App\\jre\\bin\\javaw.exe"), item(0x81, "C:\\App\\lib\\a.jar"),
                                         item(0x80, "-Dfrom.file=1\n")))
    write(t, "registry-jar", fields("\x01\x20", "a b", "C:\\Program Files\\App\\app.exe",
                                    cfg(2, "1.8"), cfg(18, "1"), cfg(101, "Cannot start"), cfg(14, "app.jar"),
                                    item(0x84, b"1.8.0_301" + US + b"C:\\Java\\jre\0"),
                                    item(0x81, "C:\\Java\\jre\\bin\\javaw.exe"), cfg(9, "true"),
                                    cfg(19, "APP=%EXEDIR%\tX=1")))
    write(t, "other-instance", fields("\x00\x20", "", "C:\\App\\run.exe", cfg(101, "x"), cfg(23, "MyAppMutex"),
                                      cfg(24, "My App"), item(0x85, "MyAppMutex"), item(0x86, "My App")))
    write(t, "path-fails-long-system-text", fields("\x00\x20", "", "C:\\App\\run.exe", cfg(101, "Cannot start " * 70),
                                                   cfg(1, "jre"), item(0x81, "C:\\App\\jre\\bin\\javaw.exe"),
                                                   item(0x87, b"\x0a\x01\x05"), item(0x89, b"\x05" + b"Access is denied. " * 70)))
    write(t, "no-runtime", fields("\x00\x20", "--pvx-debug", "C:\\App\\run.exe", cfg(101, "Cannot start"),
                                  cfg(10, "My App"), cfg(2, "1.6"), cfg(103, "Needs Java"), cfg(21, "https://x.invalid/"),
                                  cfg(22, "https://support.invalid/")))
    write(t, "workdir-injected", fields("\x00\x20", "", "C:\\App\\run.exe", cfg(1, "jre"), cfg(101, "x"),
                                        cfg(8, "work"), cfg(9, "true"), item(0x82, "C:\\App\\work"),
                                        item(0x81, "C:\\App\\jre\\bin\\javaw.exe"), item(0x87, b"\x1b\x01\x05")))


EMBEDDED_JAR_CONFIG = b"""[application]
embed_jar = "app.jar"
[messages]
startup_error = "e"
"""


def write_small_jar(path):
    import zipfile
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as jar:
        jar.writestr(zipfile.ZipInfo("META-INF/MANIFEST.MF"), "Main-Class: a.Main\r\nClass-Path: lib/b.jar\r\n\r\n",
                     compress_type=zipfile.ZIP_DEFLATED)
        jar.writestr(zipfile.ZipInfo("a/Main.class"), b"\xca\xfe\xba\xbe" * 8, compress_type=zipfile.ZIP_DEFLATED)


def write_jar_seeds():
    """Jars for the embedded-jar reader: deflated and stored, with comments and extra fields."""
    import io
    import zipfile
    for name, method, comment in [("deflated", zipfile.ZIP_DEFLATED, b""), ("stored-comments", zipfile.ZIP_STORED, b"c")]:
        data = io.BytesIO()
        with zipfile.ZipFile(data, "w", method) as jar:
            jar.writestr(zipfile.ZipInfo("META-INF/MANIFEST.MF"), "Manifest-Version: 1.0\r\nMain-Class: a.Ma\r\n in\r\n"
                         "Class-Path: lib/b.jar\r\n\r\n", compress_type=method)
            info = zipfile.ZipInfo("a/Main.class")
            info.extra = struct.pack("<HH", 0xCAFE, 0) if comment else b""
            info.comment = comment * 3
            jar.writestr(info, b"\xca\xfe\xba\xbe" * 8, compress_type=method)
            jar.comment = comment * 5
        write("embedded_jar", name, data.getvalue())


def builder_seeds(tool):
    write("toml_config", "full", b"\x00" + FULL_CONFIG)
    write("toml_config", "jar-code-page", b"\x00" + JAR_CONFIG)
    write("toml_config", "unchecked", b"\x01[application]\nmain_class = \"M\"\narguments = [\"a\", 1]\n"
                                      b"[messages]\ntitle = \"" + b"t" * 130 + b"\"\n")
    at_capacity = ("[runtime]\nmin_version = \"%s\"\n[application]\njar = \"%s\"\n"
                   "[single_instance]\nmutex = \"%s\"\n[messages]\ntitle = \"%s\"\nstartup_error = \"%s\"\n"
                   "support_url = \"%s\"\n" % ("1" * 127, "j" * 259, "m" * 127, "t" * 127, "e" * 1023, "u" * 255))
    write("toml_config", "at-capacity", b"\x00" + at_capacity.encode())
    write("toml_config", "errors", b"\x00[runtime]\nbundeld = \"jre\"\n[splash]\ntimeout = 901\n[heap]\nmax_mb = 1.5\n")

    write("builder_files", "bitmap", b"\x00\x00" + tiny_bitmap())
    write("builder_files", "dib", b"\x01\x00" + tiny_bitmap()[14:])
    write("builder_files", "icon", b"\x02\x00" + tiny_icon())
    write("builder_files", "manifest", b"\x04\x00" + MANIFEST)
    write("builder_files", "code-page", b"\x06\x00" + bytes(range(0x20, 0x100)))
    write("builder_files", "version-numbers", b"\x07\x00" + b"1.2.65535.4-beta")

    write_jar_seeds()

    image = minimal_image()
    write("pe_image", "minimal", image)
    if not tool:
        return
    with tempfile.TemporaryDirectory() as folder:
        stub = os.path.join(folder, "stub.exe")
        with open(stub, "wb") as out:
            out.write(image)
        for name, data in [("splash.bmp", tiny_bitmap()), ("app.ico", tiny_icon()), ("app.manifest", MANIFEST)]:
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)
        write_small_jar(os.path.join(folder, "app.jar"))
        # Names the launcher does not know, as another tool may store them: what show prints
        # of them wrap --unchecked must take back (a fuzz run found runtime.search = ["e"]).
        unknown_names = b'[runtime]\nmin_version = "17"\nsearch = ["e"]\nversion_order = "NUMERIC"\n'
        for seed, config in [("wrapped-full", FULL_CONFIG), ("wrapped-jar", JAR_CONFIG),
                             ("wrapped-embedded-jar", EMBEDDED_JAR_CONFIG), ("unknown-names", unknown_names)]:
            path = os.path.join(folder, seed + ".toml")
            with open(path, "wb") as out:
                out.write(config)
            wrapped = os.path.join(folder, seed + ".exe")
            unchecked = ["--unchecked"] if seed == "unknown-names" else []
            subprocess.run([tool, "wrap", path, "-o", wrapped, "--launcher", stub, *unchecked], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL if unchecked else None)
            with open(wrapped, "rb") as data:
                write("pe_image", seed, data.read())
            if seed == "wrapped-full":
                import pefile  # Debian's python3-pefile
                pe = pefile.PE(wrapped)
                for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
                    if entry.id == 16:  # RT_VERSION
                        leaf = entry.directory.entries[0].directory.entries[0].data.struct
                        record = pe.get_data(leaf.OffsetToData, leaf.Size)
                        write("builder_files", "version-record", b"\x05\x00" + record)


def simulator_seeds():
    """The registry-file loader: an export as reg.exe writes it, REGEDIT4 with every value
    type, and files written from a key, a name and a value."""
    export = ("Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\JavaSoft\\Java Runtime Environment\\1.8.0_1]\r\n"
              "\"JavaHome\"=\"C:\\\\Java\\\\jre\"\r\n\r\n")
    write("registry_file", "export-utf16", fields(b"\x00\x01", b"\xff\xfe" + export.encode("utf-16-le")))
    write("registry_file", "regedit4", fields(b"\x00\x00", "REGEDIT4\r\n\r\n; note\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n"
                                                        "@=\"d\"\r\n\"n\"=dword:0000002a\r\n\"b\"=hex:01,02,\\\r\n  03\r\n"
                                                        "\"e\"=hex(2):25,50,25,00\r\n"))
    write("registry_file", "made-regedit4", fields(b"\x01\x00", "Software\\Vendor", "JavaHome", 'C:\\Java "8"'))
    write("registry_file", "made-utf16", fields(b"\x02\x01", "Software\\V\xe9ndor", "", "caf\xe9"))


if __name__ == "__main__":
    launcher_seeds()
    simulator_seeds()
    builder_seeds(sys.argv[1] if len(sys.argv) > 1 else None)
