// The Windows platform layer checked against the real system (run under Wine by
// run_smoke.py): what the launcher's end-to-end tests cannot see, namely the lazy loading
// of user32, shell32 and advapi32, the own process entry, and the corners of the seam's
// contracts that the host fake copies (sizes answered when a buffer is short, failure
// values, the registry views). The file calls, which once went to the C run-time library
// and now go to kernel32, are compared with the library's calls that they replaced.
//
// It links the real win32_start.cpp, which calls launcherMain below. The tail names the
// results file; one line per check, and the exit code is the count of failed checks.
// The runner sets PVX_EXPECT_WOW64 (0 or 1) and PVX_EXPECT_VIEW64 (the value "Where"
// under HKLM\Software\PravonixSmoke as the 64-bit view shows it; the default view holds
// "32"), and writes those values before the run.
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "platform/win32.h"

#include "common/text.h"
#include "launch/launch.h"
#include "text_mode_reads.h"

// Opened once by launcherMain before the first check. The run with --child returns before that, so
// the pointer stays null there and no check may be called on that path.
static FILE* results;
// Raised by check and returned from launcherMain as the exit code, so code that reports a failure
// some other way would not change the result of the run.
static int failures;

// A failed check is recorded and the run goes on, so later code must itself guard handles and
// pointers that a failed step left empty. The condition is worked out before the line is written,
// so a lastError() in it still shows the code of the call under test, not one left by the file
// write.
static void check(int ok, const char* what) {
    fprintf(results, "%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) failures++;
}

// The buffer starts empty, so a variable that is not set counts as 0, as does a value that does
// not begin with '1'.
static int expectedFlag(const char* name) {
    char value[8] = "";
    GetEnvironmentVariableA(name, value, sizeof value);
    return value[0] == '1';
}

// Dynamic initialisation, which only the entry's own constructor loop can have run.
static int initialisedAtStart = GetCurrentProcessId() != 0 ? 5 : 6;

// Checked first, before anything else has touched a lazily loaded library.
static void checkStart() {
    // The value comes from a system call at run time, so it cannot be a constant placed in the
    // image. Had the initialisers been skipped, the variable would still hold zero.
    check(initialisedAtStart == 5, "static constructors ran before the entry point");
    // GetModuleHandleA finds modules that are already loaded and loads nothing, so asking does not
    // disturb the state being tested, nor the checks of lazy loading later.
    check(GetModuleHandleA("user32.dll") == nullptr, "user32 is not loaded at start");
    check(GetModuleHandleA("shell32.dll") == nullptr, "shell32 is not loaded at start");
    check(GetModuleHandleA("advapi32.dll") == nullptr, "advapi32 is not loaded at start");
    // The entry narrowed the library search before anything ran: the folder of this
    // program holds a library of that name (the runner put it there), which a bare name
    // would find.
    SetLastError(0);
    check(LoadLibraryA("pvx-smoke-planted.dll") == nullptr, "the program's folder is not searched for libraries");
}

// Loading a library makes many system calls that may change the last-error code, and a caller that
// reads the code afterwards would get the wrong one. Each library has a marker of its own, 4711 to
// 4713, so a value left from the step before cannot pass for a kept one.
static void checkLazyLoading() {
    setLastError(4711);
    advapi32Entries();
    check(lastError() == 4711, "loading advapi32 keeps the last-error code");
    setLastError(4712);
    user32Entries();
    check(lastError() == 4712, "loading user32 keeps the last-error code");
    setLastError(4713);
    shell32Entries();
    check(lastError() == 4713, "loading shell32 keeps the last-error code");
    // The counterpart of the same three questions in checkStart.
    check(GetModuleHandleA("user32.dll") && GetModuleHandleA("shell32.dll") &&
              GetModuleHandleA("advapi32.dll"),
          "each library is loaded after its first use");
    const LazyEntries& entries = user32Entries();
    check(entries.messageBox && entries.setTimer && entries.getMessage && advapi32Entries().regOpenKeyEx &&
              shell32Entries().shellExecute,
          "entry points are found by name");
}

static void checkModule(ModuleHandle instance) {
    char path[MAX_PATH];
    unsigned length = moduleFileName(instance, path, sizeof path);
    // The test for more than four characters stands first, because path + length - 4 would point
    // before the buffer for a shorter answer.
    check(length > 4 && length == strlen(path) && _stricmp(path + length - 4, ".exe") == 0,
          "module file name: full path, its length answered");
    // Room for four characters and the terminator. The full path is longer than that, so the
    // answer is 5, the capacity, while the text has four characters: an answer equal to the
    // capacity means the path was cut.
    char cut[5];
    check(moduleFileName(instance, cut, sizeof cut) == sizeof cut && cut[4] == 0,
          "module file name cut: capacity answered, text terminated");
    const unsigned char* data = nullptr;
    unsigned size = 0;
    // Six bytes are "hello" and its terminating NUL, and the comparison covers the NUL too. The
    // size is compared first, so memcmp does not read past a shorter resource.
    check(resourceBytes(instance, ResourceTypeData, 7, &data, &size) == 1 && size == 6 &&
              memcmp(data, "hello", 6) == 0,
          "resource bytes of RCDATA 7 in language 0x0400");
    check(resourceBytes(instance, ResourceTypeData, 8, &data, &size) == 0, "absent resource answers 0");
    char* text = nullptr;
    // The wording depends on the system's language, so the check asks for a text of some length
    // rather than a certain sentence.
    check(formatSystemMessage(2, &text) && text && strlen(text) > 3, "system text of code 2");
    freeSystemMessage(text);
    // At this point text still holds the address freed above, so !text shows that the failed call
    // sets the pointer to null and leaves no stale one for the caller to use.
    check(!formatSystemMessage(0x2fffffff, &text) && !text, "no system text for an unknown code");
}

static void checkSurroundings() {
    char buffer[MAX_PATH];
    // Three bytes are too few for either answer read into it, so both calls must report the size
    // they need.
    char small[3];
    check(setEnvironmentVariable("PVX_SMOKE", "value1"), "set a variable");
    // The two answers count differently: a value that fits gives its length without the
    // terminator, 6 for "value1", and one that does not fit gives 7, with it. A result of at least
    // the capacity therefore means the text did not fit.
    check(getEnvironmentVariable("PVX_SMOKE", buffer, sizeof buffer) == 6 && !strcmp(buffer, "value1"),
          "read it back: its length");
    check(getEnvironmentVariable("PVX_SMOKE", small, sizeof small) == 7,
          "short buffer: the size needed, terminator included");
    check(getEnvironmentVariable("PVX_SMOKE_ABSENT", buffer, sizeof buffer) == 0, "absent variable: 0");
    // Zero means success here, unlike the setter above, which answers nonzero. The process stays
    // in this folder afterwards; the results file is already open, so a relative name for it is
    // not affected.
    check(changeDirectory("C:\\windows") == 0, "change directory");
    unsigned length = currentDirectory(buffer, sizeof buffer);
    check(length == strlen(buffer) && !_stricmp(buffer, "C:\\windows"), "current directory: its length");
    // "C:\windows" has 10 characters, so the short buffer is answered with 11.
    check(currentDirectory(small, sizeof small) == length + 1, "current directory, short buffer: size needed");
    check(changeDirectory("C:\\no\\such\\folder") != 0, "change to a missing folder fails");
    check(availablePhysicalMemory() > 0, "free physical memory");
    check(runningUnderWow64() == expectedFlag("PVX_EXPECT_WOW64"), "WOW64 as the prefix is");
}

static void checkProcesses(ModuleHandle instance) {
    // This handle must still be open when the second call is made: a named mutex lives as long as
    // a handle to it, and with the first one closed the name would be new again.
    Handle first = createInstanceMutex("pravonix-smoke-mutex");
    // Read at once, as the next call overwrites the code.
    unsigned firstError = lastError();
    Handle second = createInstanceMutex("pravonix-smoke-mutex");
    check(first && firstError != ErrorAlreadyExists && second && lastError() == ErrorAlreadyExists,
          "a second mutex of the same name reports ERROR_ALREADY_EXISTS");

    // The path stands in quotes because it may hold spaces. The 16 extra bytes take the two
    // quotes, the 8 characters of " --child" and the terminator. The program started is this one
    // again, and launcherMain answers that tail by sleeping 300 ms and returning 7.
    char commandLine[MAX_PATH + 16] = "\"";
    char self[MAX_PATH];
    moduleFileName(instance, self, sizeof self);
    textAppend(commandLine, sizeof commandLine, self);
    textAppend(commandLine, sizeof commandLine, "\" --child");
    ChildProcess child = {};
    check(createChildProcess(commandLine, 0, &child) && child.process && child.thread && child.processId,
          "child created");
    // This relies on the child's sleep of 300 ms: it has to be still running when it is asked
    // about.
    check(processExitCode(child.process) == StillActive && !processHasEnded(child.process),
          "running child: STILL_ACTIVE, not ended");
    DWORD began = GetTickCount();
    waitForProcessEnd(child.process);
    // The limit is 200 rather than 300 because the child had begun before the clock was read and
    // the tick count moves in coarse steps. The unsigned difference stays right when the tick
    // count wraps round.
    check(processHasEnded(child.process) && processExitCode(child.process) == 7 && GetTickCount() - began >= 200,
          "the wait returns once the child has ended: its exit code");
    waitForProcessEnd(nullptr);  // a handle that cannot be waited for returns at once
    closeHandle(child.thread);
    closeHandle(child.process);
    char missing[] = "\"C:\\no\\such\\program.exe\" ";
    check(!createChildProcess(missing, 0, &child) && lastError() == ERROR_FILE_NOT_FOUND,
          "missing program: failure with the system's code");
    // A loop that waits for a process to end would not stop if a missing process were reported as
    // running, so a null handle must count as ended.
    check(processExitCode(nullptr) != StillActive && processHasEnded(nullptr),
          "no process: not STILL_ACTIVE, counts as ended");
}

// writeLogStream takes a va_list; this wrapper lets the checks pass their values as ordinary
// arguments.
static void writeLine(LogStream stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    writeLogStream(stream, format, arguments);
    va_end(arguments);
}


// --- The kernel32 file calls against the run-time library's calls they replaced ---------

static void writeBytes(const char* path, const char* bytes, int length) {
    // CREATE_ALWAYS empties a file that exists, so a short row of the text-mode table leaves no
    // bytes of a longer one before it. The bytes go out as given, without any change of line ends.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes, length, &written, nullptr);
    CloseHandle(file);
}

static int readBytes(const char* path, char* bytes, int capacity) {
    // FILE_SHARE_WRITE is needed because checkLogStream reads the log while the stream still has
    // it open for writing; without it the open would fail with a sharing violation. A file that
    // cannot be opened answers -1, and a longer file is cut at the capacity without notice.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD got = 0;
    if (file == INVALID_HANDLE_VALUE) return -1;
    ReadFile(file, bytes, capacity, &got, nullptr);
    CloseHandle(file);
    return static_cast<int>(got);
}

// Two reads of the file: the first of count bytes, the second of what is left.
struct TwoReads {
    // The answers of the two reads as they came back, so a negative value stands for a failed read
    // and the bytes beside it mean nothing.
    int first, second;
    // 64 bytes is also the largest first read in the table; a row that asks for more needs larger
    // arrays here.
    char firstBytes[64], secondBytes[64];
};

// The counts are compared first, then as many bytes as were read. The guard keeps a count of -1
// away from memcmp, which would take it as a huge size. Two failed reads are equal by this rule,
// which is one reason to compare with the table's row as well.
static int sameReads(const TwoReads& a, const TwoReads& b) {
    return a.first == b.first && a.second == b.second &&
           (a.first <= 0 || !memcmp(a.firstBytes, b.firstBytes, a.first)) &&
           (a.second <= 0 || !memcmp(a.secondBytes, b.secondBytes, a.second));
}

// The options file is read in text mode: each row of the shared table (text_mode_reads.h,
// which the simulator is held to as well) read by the library's text mode and by the new
// read, which must answer alike and as the row says.
static void checkTextModeRead(const char* path) {
    for (const TextModeRead& row : textModeReads) {
        writeBytes(path, row.bytes, row.length);
        TwoReads old = {}, now = {}, expected = {};
        // _O_TEXT is given outright, so the library's default mode for files does not matter to
        // the comparison.
        int fd = _open(path, _O_RDONLY | _O_TEXT);
        old.first = _read(fd, old.firstBytes, row.count);
        old.second = _read(fd, old.secondBytes, sizeof old.secondBytes);
        _close(fd);
        fd = openTextFile(path);
        // For "ab\r\ncd" and a count of 3 this read answers 2, for "ab", and the next answers 3,
        // for "\ncd". Both reads use one descriptor, since the place where the first one stops is
        // part of what is tested.
        now.first = readTextFile(fd, now.firstBytes, row.count);
        now.second = readTextFile(fd, now.secondBytes, sizeof now.secondBytes);
        closeFile(fd);
        expected.first = row.firstLength;
        memcpy(expected.firstBytes, row.first, row.firstLength);
        expected.second = row.restLength;
        memcpy(expected.secondBytes, row.rest, row.restLength);
        char what[200] = "text-mode read of ";
        for (int i = 0; i < row.length; i++) {
            char shown[8];
            // Without the unsigned type a byte above 127 would be negative where char is signed,
            // and would be taken for a control byte below.
            unsigned char c = static_cast<unsigned char>(row.bytes[i]);
            // Control bytes are written as their hex value, "a\r\nb" as a<0d><0a>b, because a raw
            // line end or NUL in the name would break or cut the results file's one line per
            // check.
            sprintf(shown, c < 32 ? "<%02x>" : "%c", c);
            textAppend(what, sizeof what, shown);
        }
        sprintf(what + textLength(what), ", %u bytes (%s): as the library reads it", row.count, row.name);
        // Three answers are held together: library with new read, new read with table. A wrong row
        // in the table therefore fails even when both implementations agree.
        check(sameReads(old, now) && sameReads(now, expected), what);
    }
}

static void writeBoth(FILE* old, LogStream now, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vfprintf(old, format, arguments);
    va_end(arguments);
    // vfprintf has used up the list, so it must be ended and started again before a second
    // function may walk the same arguments.
    va_start(arguments, format);
    writeLogStream(now, format, arguments);
    va_end(arguments);
}

// Every form of the log's lines, written by the library's stream and by the new one.
static void checkLogStream(const char* oldPath, const char* newPath) {
    static char longText[6000];
    // A line end falls on every 97th character, 61 of them in 5999, so the text takes 6060 bytes
    // once LF has become CR LF. The last byte is left out of the loop and stays the zero of static
    // storage, which ends the text.
    for (int i = 0; i < (int)sizeof longText - 1; i++) longText[i] = i % 97 == 96 ? '\n' : 'a' + i % 26;
    deleteFile(oldPath);
    deleteFile(newPath);
    // Both files start with 11 bytes that have no line end, so a stream that emptied the file or
    // began at its start would show in the comparison.
    writeBytes(oldPath, "earlier run", 11);
    writeBytes(newPath, "earlier run", 11);
    // The second round opens a file that already ends in log lines, so appending across runs is
    // covered too.
    for (int round = 0; round < 2; round++) {
        FILE* old = fopen(oldPath, "a");
        LogStream now = openLogStream(newPath);
        writeBoth(old, now, "\n\nCmdLine:\t%s %s\n", "C:\\App\\run.exe", "--pvx-debug x");
        writeBoth(old, now, "Instance already exists.");
        writeBoth(old, now, "Match:\t\t%s\\%s\n", "SOFTWARE\\JavaSoft", "17");
        writeBoth(old, now, "Heap %s:\t%d MB / %d%%, Free: %d MB, Heap size: %d MB\n", "max", -5, 50,
                  2147483647, (int)0x80000000);
        // The text brings its own CR LF. Text mode puts a CR before the LF whatever stands in
        // front of it, so the file gets CR CR LF, and the new stream has to do the same.
        writeBoth(old, now, "Error:\t\t%s\n", "File not found.\r\n");
        writeBoth(old, now, "      \"      :\t%s\n", "C:\\lib\\a.jar");
        writeBoth(old, now, "Launcher args:\t%s\n", longText);
        writeBoth(old, now, "Exit code:\t%d\n", 0);
        writeBoth(old, now, "Code page:\t%u configured, but the system speaks %u\n", 65001u, 4294967295u);
        // The precision of 7 ends the text behind "%LIBS%\". The percent signs are part of the
        // argument and must not be read as a format.
        writeBoth(old, now, "Ignore path:\t%.*s\n", 7, "%LIBS%\\*.jar;more");
        // The two ends of a precision: 0 prints nothing, and 40 on a text of five characters stops
        // at its terminator.
        writeBoth(old, now, "Ignore path:\t%.*s|%.*s\n", 0, "gone", 40, "short");
        fclose(old);
        closeLogStream(now);
    }
    static char oldBytes[20000], newBytes[20000];
    int oldLength = readBytes(oldPath, oldBytes, sizeof oldBytes);
    int newLength = readBytes(newPath, newBytes, sizeof newBytes);
    // The long text alone gives 2 x 6060 = 12120 bytes, so the lower limit shows that it arrived
    // in both rounds. It also keeps two unreadable files, both -1, from counting as equal.
    check(oldLength > 12000 && oldLength == newLength && !memcmp(oldBytes, newBytes, oldLength),
          "log stream: every line form, appended twice, byte for byte as the library's stream wrote it");

    // Buffered as the library's stream is: a line stays in the buffer, a full buffer is
    // written out.
    LogStream now = openLogStream(newPath);
    writeLine(now, "short line\n");
    // The stream is still open. The file must be exactly as long as before, since the line has not
    // left the buffer. From here on newBytes is scratch space and only the lengths count.
    int afterLine = readBytes(newPath, newBytes, sizeof newBytes);
    writeLine(now, "%s", longText);
    int afterFill = readBytes(newPath, newBytes, sizeof newBytes);
    closeLogStream(now);
    int afterClose = readBytes(newPath, newBytes, sizeof newBytes);
    // The rise at the close shows that a part of the long text was still waiting in the buffer.
    // The file ends at about 18,900 bytes; if it grew past the 20,000 that are read, the lengths
    // would stop rising and this check would fail.
    check(afterLine == newLength && afterFill > newLength && afterClose > afterFill,
          "log stream: a line waits in the buffer; a full buffer and the close write it out");
}

// Called from checkFiles while the folder and one.txt exist; without them most of the paths below
// would merely compare one failure with another.
static void checkStatusAndFolders() {
    const char* paths[] = {
        "C:\\pravonix-smoke\\one.txt", "C:\\pravonix-smoke", "C:\\pravonix-smoke\\", "C:\\pravonix-smoke/",
        "C:\\pravonix-smoke\\one.txt\\", "C:\\", "C:", "C:\\pravonix-smoke\\*.txt", "C:\\pravonix-smoke\\one.tx?",
        "C:\\pravonix-smoke\\none", "C:\\pravonix-smoke\\one.txt ", "C:\\pravonix-smoke ", "C:/pravonix-smoke/one.txt",
        "C:\\pravonix-smoke\\.", "", "c:\\PRAVONIX-SMOKE\\ONE.TXT", "C:\\pravonix-smoke\\\\one.txt",
    };
    for (const char* path : paths) {
        struct _stati64 entry;
        int oldFound = _stati64(path, &entry) == 0;
        FileStatus status = {};
        int newFound = queryFileStatus(path, &status);
        char what[120] = "file status as the library's: ";
        textAppend(what, sizeof what, path[0] ? path : "(empty)");
        // The size and the kind are compared only when the library found the entry, because a
        // failed _stati64 gives no values to compare with. A trailing slash, a wildcard or a space
        // at the end need not succeed; the two sides just have to agree.
        check(oldFound == newFound && (!oldFound || ((unsigned long long)entry.st_size == status.size &&
                                                      ((entry.st_mode & _S_IFDIR) != 0) == status.isFolder)),
              what);
    }
    // The order inside the condition matters: the folder is made, refused twice while it exists,
    // and then removed. The removal proves that the first call really made it and leaves nothing
    // behind for the listings.
    check(makeFolder("C:\\pravonix-smoke\\new") && !makeFolder("C:\\pravonix-smoke\\new") &&
              _mkdir("C:\\pravonix-smoke\\new") != 0 && RemoveDirectoryA("C:\\pravonix-smoke\\new"),
          "a folder that exists is not made, as with the library's call");
    char before[MAX_PATH];
    GetCurrentDirectoryA(sizeof before, before);
    // Each answer is reduced to success or failure before the comparison, so the failure values
    // themselves need not match. The paths are absolute, so it does not matter that the first call
    // has already moved the process.
    check((changeDirectory("C:\\pravonix-smoke") == 0) == (_chdir("C:\\pravonix-smoke") == 0) &&
              (changeDirectory("C:\\pravonix-smoke\\none") == 0) == (_chdir("C:\\pravonix-smoke\\none") == 0),
          "change directory answers as the library's call");
    // Needed before checkFiles removes the folder: Windows does not remove a folder that is the
    // current directory of a process.
    SetCurrentDirectoryA(before);
}

// The same names, in the same order, as the library's search.
static void checkListings() {
    const char* patterns[] = {"C:\\pravonix-smoke\\*.txt", "C:\\pravonix-smoke\\*", "C:\\pravonix-smoke\\o*.*",
                              "C:\\pravonix-smoke", "C:\\pravonix-smoke\\none*", "C:/pravonix-smoke/*.TXT"};
    for (const char* pattern : patterns) {
        // Static, like the larger buffers here: the test keeps its frames as small as the
        // launcher's (cmake/windows.cmake).
        static char oldNames[1024], newNames[1024];
        // The buffers are static and keep their text from one pattern to the next, so both have to
        // be emptied before names are appended.
        oldNames[0] = newNames[0] = 0;
        struct _finddata_t found;
        intptr_t search = _findfirst(pattern, &found);
        for (int more = search != -1; more; more = _findnext(search, &found) == 0) {
            textAppend(oldNames, sizeof oldNames, found.name);
            // A Windows file name cannot hold this character, so the joined texts are equal only
            // if the names are equal one by one and in the same order.
            textAppend(oldNames, sizeof oldNames, "|");
        }
        if (search != -1) _findclose(search);
        char name[MAX_PATH];
        // Opening the listing already puts the first name into the buffer, so the loop uses the
        // name before it asks for the next one. Asking first would lose the first match.
        Listing listing = openListing(pattern, name, sizeof name);
        for (int more = listing != nullptr; more; more = nextListingEntry(listing, name, sizeof name)) {
            textAppend(newNames, sizeof newNames, name);
            textAppend(newNames, sizeof newNames, "|");
        }
        closeListing(listing);
        char what[120] = "listing as the library's: ";
        textAppend(what, sizeof what, pattern);
        // Both searches see the same folder, since nothing is created or deleted between them.
        check(!strcmp(oldNames, newNames), what);
    }
}

static void checkFiles() {
    const char* folder = "C:\\pravonix-smoke";
    const char* one = "C:\\pravonix-smoke\\one.txt";
    const char* two = "C:\\pravonix-smoke\\two.txt";
    // An earlier run that stopped halfway may have left these behind. The files go first because
    // RemoveDirectoryA removes an empty folder only, and with the folder still there makeFolder
    // below would fail.
    deleteFile(one);
    deleteFile(two);
    RemoveDirectoryA(folder);
    FileStatus status = {};
    check(makeFolder(folder) && queryFileStatus(folder, &status) && status.isFolder, "make a folder");
    check(!makeFolder("C:\\pravonix-smoke\\a\\b"), "a folder without its parent is not made");
    LogStream stream = openLogStream(one);
    check(stream != nullptr, "open a stream for appending");
    writeLine(stream, "a%s\n", "1");
    closeLogStream(stream);
    stream = openLogStream(one);
    check(stream != nullptr, "open it again for appending");
    writeLine(stream, "b%d\n", 2);
    closeLogStream(stream);
    // "a1" and "b2" with CR LF are 4 bytes each. Both streams are closed by now; before that the
    // bytes could still be in their buffers.
    check(queryFileStatus(one, &status) && !status.isFolder && status.size == 8,
          "two appended text lines: 8 bytes with CR LF");
    // Cleared so that a code left by an earlier failure cannot satisfy the check.
    setLastError(0);
    check(!openLogStream("C:\\no\\such\\folder\\x.log") && lastError() != 0,
          "stream in a missing folder: none, with a last-error code");
    int fd = openTextFile(one);
    char content[64];
    int count = fd >= 0 ? readTextFile(fd, content, sizeof content) : -1;
    if (fd >= 0) closeFile(fd);
    // The same 8 bytes come back as 6, one less for each of the two lines.
    check(count == 6 && memcmp(content, "a1\nb2\n", 6) == 0, "text-mode read: CR LF becomes LF");
    check(openTextFile("C:\\pravonix-smoke\\none.txt") == -1, "open of a missing file: -1");
    check(copyFile(one, two) && copyFile(one, two), "copy, and copy over an existing file");
    check(!copyFile("C:\\pravonix-smoke\\none.txt", two), "copy of a missing file fails");
    char name[MAX_PATH];
    int entries = 0, sawOne = 0, sawTwo = 0;
    Listing listing = openListing("C:\\pravonix-smoke\\*.txt", name, sizeof name);
    for (int more = listing != nullptr; more; more = nextListingEntry(listing, name, sizeof name)) {
        entries++;
        sawOne |= !strcmp(name, "one.txt");
        sawTwo |= !strcmp(name, "two.txt");
    }
    closeListing(listing);
    // The count guards against a match given twice, the two flags against a wrong name that merely
    // makes the count right.
    check(entries == 2 && sawOne && sawTwo, "listing: each match by its bare name");
    check(!openListing("C:\\pravonix-smoke\\*.none", name, sizeof name), "listing without a match: none");
    // This and the next call need one.txt and two.txt in place; the text-mode and log files come
    // later, each with its own clean-up.
    checkStatusAndFolders();
    checkListings();
    checkTextModeRead("C:\\pravonix-smoke\\text.txt");
    deleteFile("C:\\pravonix-smoke\\text.txt");
    checkLogStream("C:\\pravonix-smoke\\old.log", "C:\\pravonix-smoke\\new.log");
    deleteFile("C:\\pravonix-smoke\\old.log");
    deleteFile("C:\\pravonix-smoke\\new.log");
    deleteFile(one);
    deleteFile(two);
    check(!queryFileStatus(one, &status), "deleted file has no status");
    // Succeeds only if the folder is empty, so a check added here must delete what it creates.
    RemoveDirectoryA(folder);
}

// The hold on a private copy: it can be read and started, not deleted or replaced.
static void checkHeldFiles(ModuleHandle instance) {
    // A folder of its own, because the file in it is a copy of this program that is started while
    // it is held.
    const char* folder = "C:\\pravonix-smoke-held";
    const char* copy = "C:\\pravonix-smoke-held\\copy.exe";
    char self[MAX_PATH];
    moduleFileName(instance, self, sizeof self);
    // Leftovers have to go before the first check, which expects the folder to be absent.
    deleteFile(copy);
    RemoveDirectoryA(folder);
    check(entryKind(folder) == EntryAbsent, "entry kind: absent");
    makeFolder(folder);
    check(entryKind(folder) == EntryPlainFolder, "entry kind: a plain folder");
    check(copyFile(self, copy) && entryKind(copy) == EntryOther, "entry kind: a file is no plain folder");
    // The runner links C:\platform-smoke\link to its folder from the host: a symbolic link.
    check(entryKind("C:\\platform-smoke\\link") == EntryOther, "entry kind: a symbolic link is no plain folder");
    check(holdFile(folder) == nullptr, "a folder is not held");
    check(holdFile("C:\\pravonix-smoke-held\\none.exe") == nullptr && lastError() == ERROR_FILE_NOT_FOUND,
          "a missing file is not held");
    Handle held = holdFile(copy);
    // The second hold is taken while the first is open, so the sharing that a hold allows must
    // admit another hold.
    Handle again = holdFile(copy);
    check(held && again, "a file is held, and held a second time");
    char first[2] = {0, 0};
    // "MZ" is the signature at the start of a Windows program, so the bytes are known although the
    // file is just a copy of this one.
    check(held && readHeldFile(held, first, 2) == 2 && first[0] == 'M' && first[1] == 'Z',
          "a held file is read");
    // The system's own call is used, and its code is read straight after it, so the refusal is
    // tied to the hold and not to a missing file or a denied right.
    check(!DeleteFileA(copy) && GetLastError() == ERROR_SHARING_VIOLATION, "a held file is not deleted");
    check(!copyFile(self, copy), "a held file is not replaced");
    char commandLine[MAX_PATH + 16] = "\"";
    textAppend(commandLine, sizeof commandLine, copy);
    textAppend(commandLine, sizeof commandLine, "\" --child");
    ChildProcess child = {};
    check(createChildProcess(commandLine, 0, &child), "a held program starts");
    if (child.process) {
        // The image of a running program cannot be deleted, so the child has to be gone before the
        // deletion below can show what releasing the hold does. The limit of 5 seconds keeps a
        // stuck child from stopping the whole run.
        WaitForSingleObject(reinterpret_cast<HANDLE>(child.process), 5000);
        closeHandle(child.thread);
        closeHandle(child.process);
    }
    if (held) closeHandle(held);
    // Both holds must be released; either one left open would still refuse the deletion.
    if (again) closeHandle(again);
    check(DeleteFileA(copy) != 0, "a file no longer held is deleted");
    RemoveDirectoryA(folder);
}

// Failure texts of the console form go to the standard error handle, line ends as CR LF.
static void checkConsole() {
    const char* path = "C:\\pravonix-smoke-stderr.txt";
    // Kept so that the real handle can be put back; the swap holds for the whole process.
    HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    SetStdHandle(STD_ERROR_HANDLE, file);
    writeStandardError("Start failed.\n\nSystem text.\r\n");
    writeStandardError("no line end");
    // Put back before the file is closed, so that standard error does not name a closed handle in
    // between.
    SetStdHandle(STD_ERROR_HANDLE, saved);
    CloseHandle(file);
    char written[128];
    int length = readBytes(path, written, sizeof written);
    // A bare LF gains a CR, the CR LF that was already there stays one pair, and the text without
    // a line end gets one.
    const char expected[] = "Start failed.\r\n\r\nSystem text.\r\nno line end\r\n";
    check(length == (int)sizeof expected - 1 && !memcmp(written, expected, length),
          "standard error: LF as CR LF, a line end behind the last line");
    deleteFile(path);
}

// What a console shows of one writeStandardError: the characters from the cursor's place
// before the call, in UTF-16.
static int consoleShows(HANDLE console, const char* text, wchar_t* shown, int count) {
    CONSOLE_SCREEN_BUFFER_INFO before;
    // The cursor's place has to be taken before the write, which moves it.
    if (!GetConsoleScreenBufferInfo(console, &before)) return 0;
    writeStandardError(text);
    DWORD read = 0;
    // The read starts at the old cursor place and runs on into the following rows when a row ends,
    // so a text longer than the window's width can be read back in one call. A shorter read than
    // asked for counts as a failure.
    return ReadConsoleOutputCharacterW(console, shown, (DWORD)count, before.dwCursorPosition, &read) &&
           (int)read == count;
}

// A console as standard error shows the text in the texts' code page, whatever its own
// output code page (here 437, the OEM page of Western systems, where 0xE9 is a Greek theta):
// the text goes through WriteConsoleW. Redirected, the bytes stayed as they were (above).
static void checkConsoleWindow() {
    // A GUI program starts without a console; the one it makes is its own to read back.
    int allocated = AllocConsole();
    if (!allocated && ownMachine() == MachineX64) {
        // Wine 8 refuses the 64-bit build a console of its own (error 6); the 32-bit build
        // runs the same code in both prefixes.
        fprintf(results, "note the console as standard error is not checked in the 64-bit build: AllocConsole "
                         "failed with %lu\n", (unsigned long)GetLastError());
        return;
    }
    // "CONOUT$" opens the console's active screen buffer even when the standard handles are
    // redirected. Read access is needed for consoleShows to get the characters back.
    HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    char what[96];
    snprintf(what, sizeof what, "a console to write to (allocated %d, error %lu)", allocated,
             allocated ? 0ul : (unsigned long)GetLastError());
    // GetConsoleMode succeeds for console handles only, so it tells a real console from a handle
    // to something else.
    check(console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode), what);
    HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, console);
    SetConsoleOutputCP(437);
    // Seven characters and a terminator. The comparisons below take 14 bytes, as wchar_t has two
    // bytes on Windows.
    const wchar_t expected[] = {L'(', 0xE9, L' ', 0xFC, L' ', 0xDF, L')', 0};  // (é ü ß)
    wchar_t shown[8] = {};
    // The code page is part of the condition because the three bytes stand for é, ü and ß in 1252;
    // under another system code page the expected text would be wrong.
    check(GetACP() == 1252 && consoleShows(console, "(\xE9 \xFC \xDF)", shown, 7) && !memcmp(shown, expected, 14),
          "standard error as a console: the ANSI text shows as written");
    // A switch for the whole process. It has to be back at 0 before later checks, which take their
    // texts in the system's code page.
    setTextsAreUtf8(1);
    wchar_t shownUtf8[8] = {};
    check(consoleShows(console, "(\xC3\xA9 \xC3\xBC \xC3\x9F)", shownUtf8, 7) && !memcmp(shownUtf8, expected, 14),
          "standard error as a console: the UTF-8 text shows as written");
    // A long text is written in pieces that never split a character.
    char longText[700];
    int at = 0;
    // Fills the buffer with two-byte characters: the loop stops at 698 bytes, which are 349
    // characters, enough for the 340 read back, and leaves room for the terminator.
    while (at + 2 < (int)sizeof longText - 1) {
        longText[at++] = '\xC3';
        longText[at++] = '\xA9';
    }
    longText[at] = 0;
    wchar_t shownLong[340] = {};
    int fine = consoleShows(console, longText, shownLong, 340);
    // A character split between two pieces would show as something other than é, so each of the
    // 340 cells is looked at.
    for (int i = 0; i < 340; i++) fine = fine && shownLong[i] == 0xE9;
    setTextsAreUtf8(0);
    check(fine, "standard error as a console: a long UTF-8 text without a broken character");
    SetStdHandle(STD_ERROR_HANDLE, saved);
    CloseHandle(console);
    // A console that was there before belongs to whoever made it and stays attached.
    if (allocated) FreeConsole();
}

// The value is emptied first, so after a failure the caller finds an empty text beside the error
// code and not the value of the view read before it.
static void readWhere(int view64, char* value, unsigned capacity, long* result) {
    RegKey key = nullptr;
    value[0] = 0;
    *result = openRegistryKey(RegLocalMachine, "Software\\PravonixSmoke", view64, &key);
    if (*result != 0) return;
    // Goes in as the capacity and is passed by address, so the caller's own number is left alone.
    unsigned size = capacity;
    *result = queryRegistryValue(key, "Where", reinterpret_cast<unsigned char*>(value), &size);
    closeRegistryKey(key);
}

static void checkRegistry() {
    char value[16];
    long result;
    readWhere(0, value, sizeof value, &result);
    check(result == 0 && !strcmp(value, "32"), "default view");
    readWhere(1, value, sizeof value, &result);
    char expected[8] = "";
    GetEnvironmentVariableA("PVX_EXPECT_VIEW64", expected, sizeof expected);
    check(result == 0 && !strcmp(value, expected), "64-bit view");
    RegKey key = nullptr;
    check(openRegistryKey(RegLocalMachine, "Software\\PravonixSmoke\\None", 0, &key) != 0, "missing key");
    check(openRegistryKey(RegLocalMachine, "Software", 0, &key) == 0, "open HKLM\\Software");
    char name[MAX_PATH];
    unsigned length = sizeof name;
    check(enumRegistrySubkey(key, 0, name, &length) == 0 && length == strlen(name) && length > 0,
          "first subkey: its name and length");
    // The call before replaced the capacity with the length of the name it found. Without this
    // reset the next call would be offered a buffer of that length.
    length = sizeof name;
    check(enumRegistrySubkey(key, 100000, name, &length) == ERROR_NO_MORE_ITEMS, "past the last subkey");
    closeRegistryKey(key);
}

// File-level because the timer's callback receives the window and nothing else; this is how
// checkWindows learns what happened.
static int ticks;
static Window tickWindow;
static void onTick(Window window) {
    ticks++;
    tickWindow = window;
    // The timer is stopped before the quit message is posted, so it cannot tick again;
    // checkWindows expects exactly one tick.
    stopTimer(window);
    postQuitMessage();
}

// Set by checkWindows before the enumeration starts, as visit compares against it.
static Window sought;
static int soughtFound;
static int visit(Window window, long extra) {
    // 1 lets the enumeration go on and 0 ends it, as with the system's own callback. A window that
    // comes with a wrong extra value is passed over, so a lost value shows as a window not found.
    if (window != sought || extra != 77) return 1;
    soughtFound = 1;
    return 0;
}

static void checkWindows(ModuleHandle instance) {
    check(screenWidth() > 0 && screenHeight() > 0, "screen size");
    Window window = createSplashWindow(instance);
    check(window != nullptr, "splash window created");
    Bitmap bitmap = loadSplashBitmap(instance);
    check(bitmap != nullptr, "bitmap resource 1 loaded");
    // The window takes its size from the bitmap, 8 by 6, so this must come before the rectangle is
    // checked.
    setWindowBitmap(window, bitmap);
    WindowRect rect;
    windowRect(window, &rect);
    check(rect.right - rect.left == 8 && rect.bottom - rect.top == 6, "window takes the bitmap's size");
    moveWindow(window, 100, 50);
    windowRect(window, &rect);
    // 100 + 8 is 108 and 50 + 6 is 56: the move keeps the size.
    check(rect.left == 100 && rect.top == 50 && rect.right == 108 && rect.bottom == 56, "moved, size kept");
    check(!windowHasVisibleStyle(window), "not visible before it is shown");
    showWindow(window, ShowCommandShow);
    updateWindow(window);
    check(windowHasVisibleStyle(window), "visible once shown");
    check(windowProcessId(window) == GetCurrentProcessId(), "owned by this process");
    sought = window;
    enumerateTopLevelWindows(visit, 77);
    check(soughtFound, "enumeration reaches the window with the extra value");
    int walked = 0, sawWindow = 0;
    // Windows can be created, closed or reordered during the walk, so the limit ends a walk that
    // would otherwise go in circles.
    for (Window other = nextTopLevelWindow(nullptr); other && walked < 100000; other = nextTopLevelWindow(other)) {
        walked++;
        sawWindow |= other == window;
    }
    check(sawWindow, "the top-level walk reaches the window");
    char title[127];
    check(windowText(window, title, sizeof title) == 0 && title[0] == 0, "its title is empty");
    DWORD began = GetTickCount();
    check(startTimer(window, onTick), "timer started");
    // Ends when pumpMessage answers 0, after onTick has posted the quit message.
    while (pumpMessage()) {
    }
    // The timer runs for one second; 900 ms allows for the coarse steps of the tick count.
    check(ticks == 1 && tickWindow == window && GetTickCount() - began >= 900,
          "one tick with the window after a second, then the quit message");
    showWindow(window, ShowCommandHide);
    check(!windowHasVisibleStyle(window), "hidden");
    setLastError(0);
    check(!loadSplashBitmap(nullptr) && lastError() != 0, "a failed bitmap load leaves its code");
}

// UTF-8 texts: the conversions of the wide-call mends, and a window title cut to its
// buffer between characters (the 8-bit calls here speak code page 1252).
static void checkUtf8Texts() {
    const wchar_t wide[] = {L'a', 0x5C71, 0xD83D, 0xDE00, 0xD800, L'z', 0};  // a 山 😀 (lone) z
    char text[16];
    // One byte for a, three for U+5C71, four for the surrogate pair, three for the lone
    // surrogate's replacement and one for z: 12, without a terminator.
    check(utf8LengthOfWide(wide, -1) == 1 + 3 + 4 + 3 + 1, "UTF-8 length of a wide text");
    check(wideToUtf8(wide, -1, text, sizeof text) == 12 &&
              !strcmp(text, "a\xE5\xB1\xB1\xF0\x9F\x98\x80\xEF\xBF\xBDz"),
          "wide to UTF-8, an unpaired surrogate as U+FFFD");
    // Four bytes are used after the second character. The next one needs four more, which would
    // fill all 8 and leave no place for the terminator, so the text ends before it.
    check(wideToUtf8(wide, -1, text, 8) == 4 && !strcmp(text, "a\xE5\xB1\xB1"),
          "wide to UTF-8 cut between characters");
    wchar_t back[8];
    // The answer of 3 counts the terminator, unlike wideToUtf8, whose 12 above does not.
    check(utf8ToWide("a\xE5\xB1\xB1", back, 8) == 3 && back[0] == L'a' && back[1] == 0x5C71 && !back[2],
          "UTF-8 to wide");
    // A text that does not fit gives 0 here and no shortened text, again unlike the other
    // direction.
    check(utf8ToWide("a\xE5\xB1\xB1", back, 2) == 0, "UTF-8 to wide that does not fit");

    // user32 is loaded by now; its wide calls are looked up here, as nothing may import it.
    typedef HWND(WINAPI * CreateWide)(DWORD, LPCWSTR, LPCWSTR, DWORD, int, int, int, int, HWND, HMENU,
                                      HINSTANCE, LPVOID);
    HMODULE user32 = GetModuleHandleA("user32.dll");
    CreateWide createWide = reinterpret_cast<CreateWide>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "CreateWindowExW")));
    wchar_t title[130];
    for (int i = 0; i < 125; i++) title[i] = L't';
    title[125] = 0x5C71;  // bytes 126 to 128 in UTF-8: beyond the 126 a title buffer holds
    title[126] = 0;
    HWND created = createWide ? createWide(0, L"STATIC", title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                           nullptr, nullptr)
                              : nullptr;
    check(created != nullptr, "a window with a wide title");
    Window window = reinterpret_cast<Window>(created);
    // Switched on just for this one call and off again before the result is checked.
    setTextsAreUtf8(1);
    char read[127];
    int length = windowText(window, read, sizeof read);
    setTextsAreUtf8(0);
    // 125 letters and a character of three bytes would be 128, more than the 126 that fit beside
    // the terminator, so the whole last character goes and no part of it is left.
    check(length == 125 && textLength(read) == 125 && read[124] == 't',
          "a UTF-8 title cut to its buffer between characters");
}

// The tail's program name is the smoke test's own; the runner gives one argument.
const char* commandLineTail(const char* commandLine) {
    // The result points into the given text, so it lives as long as that text. For "C:\my
    // app\s.exe" in quotes, followed by a space and out.txt, it points at out.txt.
    const char* at = commandLine;
    if (*at == '"') {
        at = strchr(at + 1, '"');
        // Without a closing quote everything counts as the program's name and the tail is empty.
        at = at ? at + 1 : commandLine + strlen(commandLine);
    } else {
        while (*at && *at != ' ') at++;
    }
    while (*at == ' ') at++;
    // An empty tail is the text's terminator, not a null pointer, so launcherMain can compare it
    // directly.
    return at;
}

// Fourteen arguments in both 32-bit conventions: the callee removes them (stdcall) or the
// caller does (cdecl). A call that left the stack pointer wrong would not survive the loop.
typedef uintptr_t Word;
#define SMOKE_FOURTEEN Word a, Word b, Word c, Word d, Word e, Word f, Word g, Word h, Word i, Word j, Word k, \
                       Word l, Word m, Word n
// Each argument has its own weight, so a swapped or lost argument normally changes the result,
// which a plain sum would miss for a swap.
#define SMOKE_WEIGHTED (int)(a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j + \
                             11 * k + 12 * l + 13 * m + 14 * n)
#if defined(__i386__)
static int __attribute__((stdcall)) stdcallFourteen(SMOKE_FOURTEEN) { return SMOKE_WEIGHTED; }
static int __attribute__((cdecl)) cdeclFourteen(SMOKE_FOURTEEN) { return SMOKE_WEIGHTED; }
#else
// The 64-bit build has one convention: the same call twice.
static int stdcallFourteen(SMOKE_FOURTEEN) { return SMOKE_WEIGHTED; }
static int cdeclFourteen(SMOKE_FOURTEEN) { return SMOKE_WEIGHTED; }
#endif

// Written by the started thread and polled by checkLibraries. Zero means the work has not run yet,
// so a mark that is waited for must not be zero.
static volatile LONG threadRan;
static DWORD setUpThreadId;
// The set-up and the work get the same argument, so an argument of 0 makes this one decline and
// other values let the thread go on. The thread's ID is noted in both cases.
static int setUpOnItsThread(void* argument) {
    setUpThreadId = GetCurrentThreadId();
    return (int)(INT_PTR)argument != 0;
}
static void markThread(void* argument) {
    InterlockedExchange(&threadRan, (LONG)(INT_PTR)argument);
}

// The in-process form's seam: the runner put the recording jli.dll beside this program.
static void checkLibraries(ModuleHandle instance) {
#if defined(__i386__)
    check(ownMachine() == MachineX86, "own machine: x86");
#else
    check(ownMachine() == MachineX64, "own machine: x64");
#endif
    uintptr_t words[14];
    for (int i = 0; i < 14; i++) words[i] = (uintptr_t)(i + 1);
    int sumsRight = 1;
    for (int round = 0; round < 2000; round++) {
        // The last word changes each round, so a result left over from the call before cannot
        // pass. The first thirteen words give 819, so round 0 expects 819 and round 1999 expects
        // 819 + 27986 = 28805.
        words[13] = (uintptr_t)round;
        int expected = 1 + 4 + 9 + 16 + 25 + 36 + 49 + 64 + 81 + 100 + 121 + 144 + 169 + 14 * round;
        // The results are gathered into one flag, so 4000 calls give one line in the results file.
        sumsRight &= callLibraryEntry(reinterpret_cast<LibraryEntry>(&stdcallFourteen), words, 14) == expected;
        sumsRight &= callLibraryEntry(reinterpret_cast<LibraryEntry>(&cdeclFourteen), words, 14) == expected;
    }
#if defined(__i386__)
    check(sumsRight, "calls with fourteen words, stdcall and cdecl, keep the stack");
#else
    check(sumsRight, "calls with fourteen words keep the stack");
#endif

    char path[MAX_PATH];
    moduleFileName(instance, path, sizeof path);
    *strrchr(path, '\\') = 0;
    char library[MAX_PATH + 16];
    lstrcpyA(library, path);
    lstrcatA(library, "\\jli.dll");
    setLastError(0);
    // Comes before the load by full path: once the library is in the process, a bare name could
    // find it there.
    check(loadLibraryAt("jli.dll") == nullptr, "a bare library name beside the program does not load");
    Library loaded = loadLibraryAt(library);
    check(loaded != nullptr, "the recording jli.dll loads by its full path");
    LibraryEntry launch = loaded ? libraryEntry(loaded, "JLI_Launch") : nullptr;
#if defined(__i386__)
    // The 32-bit stdcall name carries the size of the arguments in bytes: 14 words of 4 bytes are
    // 56.
    check(launch && libraryEntry(loaded, "JLI_Launch@56") == launch && !libraryEntry(loaded, "JLI_Missing"),
          "JLI_Launch under both names, and no entry that is not there");
#else
    check(launch && !libraryEntry(loaded, "JLI_Launch@56") && !libraryEntry(loaded, "JLI_Missing"),
          "JLI_Launch under its plain name only, and no entry that is not there");
#endif
    if (launch) {
        char record[MAX_PATH + 32];
        lstrcpyA(record, path);
        lstrcatA(record, "\\jli-record.txt");
        // Removed so that a record from an earlier run cannot be taken for this call's.
        DeleteFileA(record);
        SetEnvironmentVariableA("PVX_RECORD", record);
        // The recording library is expected to hand this number back as JLI_Launch's result, which
        // shows that the return value survives the call.
        SetEnvironmentVariableA("PVX_EXIT_CODE", "0x1234");
        const char* argv[] = {"C:\\App\\MyApp.exe", "-jar", "C:\\App\\my app.jar", nullptr};
        // The words follow JLI_Launch's parameters in order. The count is 3 although argv has four
        // entries, because the null at its end is not counted; the record's argvnull line checks
        // that it arrived.
        uintptr_t launchWords[14] = {3, (uintptr_t)argv, 0, 0, 0, 0, (uintptr_t) "17.0.9", (uintptr_t) "0.0",
                                     (uintptr_t) "javaw", (uintptr_t) "java", 0, 1, 1, 0};
        int code = callLibraryEntry(launch, launchWords, 14);
        SetEnvironmentVariableA("PVX_RECORD", nullptr);
        SetEnvironmentVariableA("PVX_EXIT_CODE", nullptr);
        static char text[4096];
        zeroFill(text, sizeof text);
        HANDLE file = CreateFileA(record, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD got = 0;
        if (file != INVALID_HANDLE_VALUE) {
            // One byte less than the buffer, so that text[got] below stays inside it even for a
            // record that fills it.
            ReadFile(file, text, sizeof text - 1, &got, nullptr);
            CloseHandle(file);
        }
        text[got] = 0;
        check(code == 0x1234, "JLI_Launch's result comes back");
        // The backslashes are doubled in the record itself, and doubled once more for the literal
        // here.
        check(strstr(text, "kind\tjli-launch\n") && strstr(text, "arg\tC:\\\\App\\\\my app.jar\n") &&
                  strstr(text, "argvnull\t1\n") && strstr(text, "fullversion\t17.0.9\n") &&
                  strstr(text, "javaw\t1\n") && strstr(text, "cpwildcard\t1\n") && strstr(text, "ergo\t0\n"),
              "the recording library saw every argument in its place");
    }
    check(setAppUserModelId("Pravonix.Smoke") == 1 && GetModuleHandleA("shell32.dll"),
          "the AppUserModelID is set, through shell32");
    // Static, so the block stays valid for the new thread however late it reads it.
    static ThreadStart start = {markThread, (void*)(INT_PTR)5, nullptr};
    int started = startThread(&start);
    // Waits at most 300 times 10 ms, about 3 seconds, so a thread that does not run makes the
    // check fail instead of hanging the test.
    for (int i = 0; i < 300 && !threadRan; i++) Sleep(10);
    check(started && threadRan == 5, "a started thread runs its work");
    // Cleared so that the mark of the first thread cannot answer for the last one.
    threadRan = 0;
    static ThreadStart declined = {markThread, (void*)(INT_PTR)0, setUpOnItsThread};
    check(startThread(&declined) == -1 && setUpThreadId && setUpThreadId != GetCurrentThreadId(),
          "a set-up that declines is answered, from its own thread");
    // Cleared for the same reason: the declined start has already left an ID here.
    setUpThreadId = 0;
    static ThreadStart withSetUp = {markThread, (void*)(INT_PTR)6, setUpOnItsThread};
    started = startThread(&withSetUp);
    // There is no waiting loop before this check. If startThread came back before the set-up had
    // run, the ID could still be 0 here.
    check(started == 1 && setUpThreadId && setUpThreadId != GetCurrentThreadId(),
          "startThread returns after the set-up ran on the new thread");
    for (int i = 0; i < 300 && !threadRan; i++) Sleep(10);
    check(threadRan == 6, "after its set-up the thread runs its work");
    check(setOwnPriorityClass(BELOW_NORMAL_PRIORITY_CLASS) == 1, "the own priority class is set");
    setOwnPriorityClass(NORMAL_PRIORITY_CLASS);
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    // Narrows the library search for the rest of the process, so it stands at the end, after the
    // checks that load libraries.
    check(searchDllsInAddedFolders() == 1 && addDllFolder(system) == 1,
          "the search is narrowed to added folders, and a folder is added");
}

int launcherMain(ModuleHandle instance, const char* tail, int) {
    // The second role of this program, for the children started by checkProcesses and
    // checkHeldFiles. It must come before the results file is opened, as the tail would otherwise
    // be taken for the file's name. The sleep and the 7 belong to the figures in checkProcesses.
    if (!strcmp(tail, "--child")) {
        Sleep(300);
        return 7;
    }
    results = fopen(tail, "w");
    // With no file to write to, no check can be recorded, so the run ends here without starting
    // one.
    if (!results) return 100;
    checkStart();
    check(instance != nullptr && instance == ownModule(), "own module handle");
    checkModule(instance);
    checkSurroundings();
    checkProcesses(instance);
    checkFiles();
    checkHeldFiles(instance);
    checkConsole();
    checkConsoleWindow();
    checkLazyLoading();
    checkRegistry();
    checkWindows(instance);
    checkUtf8Texts();
    // Last because it changes the process itself: its AppUserModelID and its library search.
    checkLibraries(instance);
    fprintf(results, "failures: %d\n", failures);
    // Left open on purpose: the entry's end of the process must write it out.
    return failures;
}
