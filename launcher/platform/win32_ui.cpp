// The seam's user interface over user32 and shell32, both loaded on first use: windows,
// the splash control, the timer, the message loop, the message box and the web page.
// When a library or an entry is missing, each call answers its failure value.
#include "platform/win32.h"
#include "common/text.h"

// The launcher reads window titles into buffers of 127 bytes: never more units than that.
const int TitleCapacityWide = 128;

static HWND systemWindow(Window window) { return reinterpret_cast<HWND>(window); }
static Window seamWindow(HWND window) { return reinterpret_cast<Window>(window); }

// --- Top-level windows ------------------------------------------------------------

Window nextTopLevelWindow(Window after) {
    const LazyEntries& user32 = user32Entries();
    if (!user32.findWindowEx) return nullptr;
    return seamWindow(user32.findWindowEx(nullptr, systemWindow(after), nullptr, nullptr));
}

// With UTF-8 texts the title is read in UTF-16 and converted here: the configured title
// is compared with it even where the system's 8-bit calls speak another code page, and a
// title cut to the buffer is cut between characters.
static int windowTextUtf8(HWND window, char* buffer, int capacity) {
    const LazyEntries& user32 = user32Entries();
    if (!user32.getWindowTextWide) return 0;
    wchar_t wide[TitleCapacityWide];
    int wideCapacity = capacity < TitleCapacityWide ? capacity : TitleCapacityWide;
    int units = user32.getWindowTextWide(window, wide, wideCapacity);
    if (units <= 0) return 0;
    return wideToUtf8(wide, units, buffer, capacity);
}

int windowText(Window window, char* buffer, int capacity) {
    if (capacity > 0) buffer[0] = 0;
    if (capacity > 0 && textsAreUtf8()) return windowTextUtf8(systemWindow(window), buffer, capacity);
    const LazyEntries& user32 = user32Entries();
    if (!user32.getWindowText) return 0;
    return user32.getWindowText(systemWindow(window), buffer, capacity);
}

void showWindow(Window window, int command) {
    const LazyEntries& user32 = user32Entries();
    if (user32.showWindow) user32.showWindow(systemWindow(window), command);
}

void setForegroundWindow(Window window) {
    const LazyEntries& user32 = user32Entries();
    if (user32.setForegroundWindow) user32.setForegroundWindow(systemWindow(window));
}

unsigned long windowProcessId(Window window) {
    const LazyEntries& user32 = user32Entries();
    if (!user32.getWindowThreadProcessId) return 0;
    DWORD processId = 0;
    user32.getWindowThreadProcessId(systemWindow(window), &processId);
    return processId;
}

int windowHasVisibleStyle(Window window) {
    const LazyEntries& user32 = user32Entries();
    if (!user32.getWindowLong) return 0;
    return (user32.getWindowLong(systemWindow(window), GWL_STYLE) & WS_VISIBLE) != 0;
}

// EnumWindows calls back in the system's form; the seam's visitor is kept here for the
// length of one enumeration.
static int (*enumerationVisitor)(Window window, long extra);

static BOOL CALLBACK visitTopLevelWindow(HWND window, LPARAM extra) {
    return enumerationVisitor(seamWindow(window), static_cast<long>(extra)) != 0;
}

void enumerateTopLevelWindows(int (*visit)(Window window, long extra), long extra) {
    const LazyEntries& user32 = user32Entries();
    if (!user32.enumWindows) return;
    int (*outerVisitor)(Window, long) = enumerationVisitor;
    enumerationVisitor = visit;
    user32.enumWindows(visitTopLevelWindow, static_cast<LPARAM>(extra));
    enumerationVisitor = outerVisitor;
}

// --- The splash window --------------------------------------------------------------

Window createSplashWindow(ModuleHandle instance) {
    const LazyEntries& user32 = user32Entries();
    if (!user32.createWindowEx) return nullptr;
    // A tool window stays out of the taskbar.
    return seamWindow(user32.createWindowEx(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP | SS_BITMAP,
                                            0, 0, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                            reinterpret_cast<HINSTANCE>(instance), nullptr));
}

Bitmap loadSplashBitmap(ModuleHandle instance) {
    const LazyEntries& user32 = user32Entries();
    if (!user32.loadImage) return nullptr;
    return reinterpret_cast<Bitmap>(user32.loadImage(reinterpret_cast<HINSTANCE>(instance),
                                                     MAKEINTRESOURCEA(1), IMAGE_BITMAP, 0, 0,
                                                     LR_DEFAULTSIZE));
}

void setWindowBitmap(Window window, Bitmap bitmap) {
    const LazyEntries& user32 = user32Entries();
    if (user32.sendMessage)
        user32.sendMessage(systemWindow(window), STM_SETIMAGE, IMAGE_BITMAP,
                           reinterpret_cast<LPARAM>(bitmap));
}

void windowRect(Window window, WindowRect* rect) {
    RECT area = {0, 0, 0, 0};
    const LazyEntries& user32 = user32Entries();
    if (user32.getWindowRect) user32.getWindowRect(systemWindow(window), &area);
    rect->left = area.left;
    rect->top = area.top;
    rect->right = area.right;
    rect->bottom = area.bottom;
}

int screenWidth() {
    const LazyEntries& user32 = user32Entries();
    return user32.getSystemMetrics ? user32.getSystemMetrics(SM_CXSCREEN) : 0;
}

int screenHeight() {
    const LazyEntries& user32 = user32Entries();
    return user32.getSystemMetrics ? user32.getSystemMetrics(SM_CYSCREEN) : 0;
}

void moveWindow(Window window, int x, int y) {
    const LazyEntries& user32 = user32Entries();
    if (user32.setWindowPos)
        user32.setWindowPos(systemWindow(window), nullptr, x, y, 0, 0, SWP_NOSIZE);
}

void updateWindow(Window window) {
    const LazyEntries& user32 = user32Entries();
    if (user32.updateWindow) user32.updateWindow(systemWindow(window));
}

// --- Timer and message loop --------------------------------------------------------------

static const UINT_PTR SplashTimerId = 1;

// The system calls the timer back in its own form; the seam's callback is kept here.
static void (*timerTick)(Window window);

static VOID CALLBACK deliverTimerTick(HWND window, UINT, UINT_PTR, DWORD) {
    if (timerTick) timerTick(seamWindow(window));
}

int startTimer(Window window, void (*tick)(Window window)) {
    const LazyEntries& user32 = user32Entries();
    if (!user32.setTimer) return 0;
    timerTick = tick;
    return user32.setTimer(systemWindow(window), SplashTimerId, 1000, deliverTimerTick) != 0;
}

void stopTimer(Window window) {
    const LazyEntries& user32 = user32Entries();
    if (user32.killTimer) user32.killTimer(systemWindow(window), SplashTimerId);
}

int pumpMessage() {
    const LazyEntries& user32 = user32Entries();
    if (!user32.getMessage || !user32.translateMessage || !user32.dispatchMessage) return 0;
    MSG message;
    // -1 (an error) ends the loop as the quit message does: waiting on would spin.
    if (user32.getMessage(&message, nullptr, 0, 0) <= 0) return 0;
    user32.translateMessage(&message);
    user32.dispatchMessage(&message);
    return 1;
}

void postQuitMessage() {
    const LazyEntries& user32 = user32Entries();
    if (user32.postQuitMessage) user32.postQuitMessage(0);
}

// --- Message box and web page ---------------------------------------------------------

// With UTF-8 texts the box is shown through the wide call: the message and its caption
// then read right whatever code page the system's 8-bit calls speak.
static wchar_t wideMessage[1024];
static wchar_t wideCaption[128];

void showMessageBox(const char* text, const char* caption, unsigned iconStyle) {
    const LazyEntries& user32 = user32Entries();
    // A box with an icon also comes to the front, rather than opening behind other windows.
    UINT style = MB_OK | (iconStyle ? (iconStyle & MB_ICONMASK) | MB_SETFOREGROUND : 0);
    if (textsAreUtf8() && user32.messageBoxWide) {
        utf8ToWide(text, wideMessage, sizeof wideMessage / sizeof wideMessage[0]);
        utf8ToWide(caption, wideCaption, sizeof wideCaption / sizeof wideCaption[0]);
        user32.messageBoxWide(nullptr, wideMessage, wideCaption, style);
        return;
    }
    if (user32.messageBox) user32.messageBox(nullptr, text, caption, style);
}

void openWebPage(const char* url) {
    const LazyEntries& shell32 = shell32Entries();
    if (shell32.shellExecute) shell32.shellExecute(nullptr, "open", url, nullptr, nullptr, SW_SHOWNORMAL);
}
