// The fake platform's user interface: top-level windows, the splash window and its
// bitmap, the one timer and the message loop that dispatches its ticks, message boxes
// and opened web pages.
#include "simulator/fake_world.h"

namespace fake {

using namespace world;

// --- Scripting --------------------------------------------------------------------------------

Window addWindow(const std::string& title, unsigned long processId, bool visible) {
    // The window joins the end of the order, and scripting it records no happening.
    uintptr_t id = newHandle(Kind::Window, 0);
    WindowRecord record;
    record.title = title;
    record.processId = processId;
    record.visible = visible;
    w().windows[id] = record;
    w().windowOrder.push_back(id);
    return asHandle<PlatformWindow>(id);
}

void showWindowAtTick(Window window, int atTick) {
    auto found = w().windows.find(reinterpret_cast<uintptr_t>(window));
    if (found == w().windows.end()) return;
    // runTick compares for equality, so a tick already reached would not come again; the window is
    // shown at once instead.
    if (atTick <= w().ticks)
        found->second.visible = true;
    else
        found->second.visibleAtTick = atTick;
}

// Joins the window's current state with its history, filtered from the happenings in the order
// they were recorded. An unknown window gives a default WindowInfo.
WindowInfo windowInfo(Window window) {
    WindowInfo info;
    uintptr_t id = reinterpret_cast<uintptr_t>(window);
    auto found = w().windows.find(id);
    if (found == w().windows.end()) return info;
    const WindowRecord& record = found->second;
    info.title = record.title;
    info.processId = record.processId;
    info.visible = record.visible;
    info.isSplash = record.isSplash;
    info.rect = record.rect;
    info.hasBitmap = record.hasBitmap;
    for (const Happening& happening : w().happenings) {
        if (happening.window != id) continue;
        if (happening.what == What::Show) info.showCommands.push_back(happening.x);
        if (happening.what == What::Foreground) info.foregroundCalls++;
        if (happening.what == What::Move) info.moves.emplace_back(happening.x, happening.y);
        if (happening.what == What::Update) info.updates++;
    }
    return info;
}

Window foregroundWindow() { return asHandle<PlatformWindow>(w().foreground); }

// Gives the splash window created last.
Window splashWindow() { return asHandle<PlatformWindow>(w().splash); }

void setScreenSize(int width, int height) {
    w().screenWidth = width;
    w().screenHeight = height;
}

int splashWindowsCreated() { return countOf(What::SplashCreate); }

int ticks() { return w().ticks; }

bool hung() { return w().hung; }

bool timerRunning() { return w().timerRunning; }

bool quitPosted() { return w().quitPosted; }

// An action for a tick that has already begun does not run, because runTick fetches the actions of
// its own tick once.
void atTick(int tick, std::function<void()> action) {
    w().tickActions.emplace(tick, std::move(action));
}

// An upper limit per box: showMessageBox stops earlier on a posted quit, a stopped timer or the
// tick cap.
void setTicksDuringMessageBox(int count) { w().ticksDuringBox = count; }

std::vector<MessageBox> messageBoxes() {
    std::vector<MessageBox> boxes;
    for (const Happening& happening : w().happenings)
        if (happening.what == What::MessageBox)
            boxes.push_back(MessageBox{happening.text, happening.second, (unsigned)happening.x});
    return boxes;
}

std::vector<std::string> openedUrls() {
    std::vector<std::string> urls;
    for (const Happening& happening : w().happenings)
        if (happening.what == What::WebPage) urls.push_back(happening.text);
    return urls;
}

namespace world {

// One step of the fake clock, taken by pumpMessage and showMessageBox. The order matters: due
// windows appear first, then the scripted actions run, and the timer callback comes last, so it
// sees what both have changed.
void runTick() {
    World& world = w();
    int tick = ++world.ticks;
    happen(What::Tick).x = tick;
    for (auto& item : world.windows)
        if (item.second.visibleAtTick == tick) item.second.visible = true;
    // Copied before any of them runs, since an action may call atTick and change the container
    // being walked.
    std::vector<std::function<void()>> actions;
    auto range = world.tickActions.equal_range(tick);
    for (auto item = range.first; item != range.second; ++item) actions.push_back(item->second);
    for (auto& action : actions) action();
    // Taken before the call: the callback may stop or replace the timer.
    void (*callback)(Window) = world.timerTick;
    Window window = asHandle<PlatformWindow>(world.timerWindow);
    // A timer started without a callback still advances the clock and runs the scripted actions.
    if (callback) callback(window);
}

}  // namespace world
}  // namespace fake

using namespace fake;
using namespace fake::world;

// --- Platform calls -----------------------------------------------------------------------------

static WindowRecord* windowOf(Window window, const char* call) {
    // The handle is checked before the map is indexed, because operator[] would otherwise create
    // an empty record for an unknown window. The handle value itself is the key, not an index as
    // with bitmaps and processes.
    if (!lookup(window, Kind::Window, call)) {
        setError(ErrorInvalidWindowHandle);
        return nullptr;
    }
    return &w().windows[reinterpret_cast<uintptr_t>(window)];
}

Window nextTopLevelWindow(Window after) {
    if (injected(Call::NextTopLevelWindow)) return nullptr;
    const auto& order = w().windowOrder;
    // Null asks for the first window in the order, and an empty order gives null.
    if (!after) return order.empty() ? nullptr : asHandle<PlatformWindow>(order.front());
    if (!windowOf(after, "nextTopLevelWindow")) return nullptr;
    // Writing i + 1 < size keeps an empty list from wrapping below zero. The last window has no
    // successor, so the result for it is null.
    for (size_t i = 0; i + 1 < order.size(); i++)
        if (order[i] == reinterpret_cast<uintptr_t>(after))
            return asHandle<PlatformWindow>(order[i + 1]);
    return nullptr;
}

int windowText(Window window, char* buffer, int capacity) {
    // Done before any failure can return, so the caller finds an empty text and not old contents.
    if (capacity > 0) buffer[0] = 0;
    if (injected(Call::WindowText)) return 0;
    WindowRecord* record = windowOf(window, "windowText");
    if (!record || capacity <= 0) return 0;
    copyCut(buffer, static_cast<unsigned>(capacity), record->title);
    size_t length = record->title.size();
    // Returns the number of characters that fit: "Setup" with capacity 4 gives 3, leaving room for
    // the terminator.
    return static_cast<int>(length < static_cast<size_t>(capacity) ? length
                                                                    : static_cast<size_t>(capacity - 1));
}

void showWindow(Window window, int command) {
    if (injected(Call::ShowWindow)) return;
    WindowRecord* record = windowOf(window, "showWindow");
    if (!record) return;
    // Any command other than hide makes the window visible; the exact command is kept in the
    // happening for windowInfo.
    record->visible = command != ShowCommandHide;
    Happening& shown = happen(What::Show);
    shown.window = reinterpret_cast<uintptr_t>(window);
    shown.x = command;
}

void setForegroundWindow(Window window) {
    if (injected(Call::SetForegroundWindow)) return;
    WindowRecord* record = windowOf(window, "setForegroundWindow");
    if (!record) return;
    w().foreground = reinterpret_cast<uintptr_t>(window);
    happen(What::Foreground).window = w().foreground;
}

unsigned long windowProcessId(Window window) {
    if (injected(Call::WindowProcessId)) return 0;
    WindowRecord* record = windowOf(window, "windowProcessId");
    // 0 stands for an injected failure as well as for a window that is not known.
    return record ? record->processId : 0;
}

int windowHasVisibleStyle(Window window) {
    if (injected(Call::WindowHasVisibleStyle)) return 0;
    WindowRecord* record = windowOf(window, "windowHasVisibleStyle");
    return record && record->visible ? 1 : 0;
}

void enumerateTopLevelWindows(int (*visit)(Window window, long extra), long extra) {
    if (injected(Call::EnumerateTopLevelWindows) || !visit) return;
    std::vector<uintptr_t> order = w().windowOrder;  // the visitor may change the list
    // Windows added during the walk are not visited. The visitor ends it by returning 0.
    for (uintptr_t id : order)
        if (!visit(asHandle<PlatformWindow>(id), extra)) break;
}

Window createSplashWindow(ModuleHandle instance) {
    (void)instance;  // a system class needs no particular instance
    if (injected(Call::CreateSplashWindow)) return nullptr;
    uintptr_t id = newHandle(Kind::Window, 0);
    WindowRecord record;
    // Marks the splash as belonging to this process, so a search by process id can tell it from
    // windows of others.
    record.processId = OwnProcessId;
    record.isSplash = true;
    w().windows[id] = record;
    // A new window enters at the top of the order.
    w().windowOrder.insert(w().windowOrder.begin(), id);
    // Only the latest splash is remembered here, though earlier ones stay in the window map and in
    // the order.
    w().splash = id;
    happen(What::SplashCreate).window = id;
    return asHandle<PlatformWindow>(id);
}

Bitmap loadSplashBitmap(ModuleHandle instance) {
    if (injected(Call::LoadSplashBitmap)) return nullptr;
    // Without the own module the system looks among its own pictures, where there is no 1.
    if (!instance || !lookup(instance, Kind::Module, "loadSplashBitmap")) {
        setError(ErrorResourceNameNotFound);
        return nullptr;
    }
    auto found = w().resources.find({ResourceTypeBitmap, 1});
    if (found == w().resources.end()) {
        setError(ErrorResourceNameNotFound);
        return nullptr;
    }
    // Checked after the lookup, so a picture that is present but cannot be loaded reports its own
    // scripted error.
    if (found->second.loadError) {
        setError(found->second.loadError);
        return nullptr;
    }
    // The handle carries this index, and the size is copied into the new record, so
    // setSplashBitmap does not resize a bitmap that is already loaded.
    int index = static_cast<int>(w().bitmaps.size());
    w().bitmaps.push_back(BitmapRecord{w().bitmapWidth, w().bitmapHeight});
    return asHandle<PlatformBitmap>(newHandle(Kind::Bitmap, index));
}

void setWindowBitmap(Window window, Bitmap bitmap) {
    if (injected(Call::SetWindowBitmap)) return;
    WindowRecord* record = windowOf(window, "setWindowBitmap");
    if (!record) return;
    if (!bitmap) {  // the control loses its picture and keeps its size
        record->hasBitmap = false;
        return;
    }
    HandleRecord* picture = lookup(bitmap, Kind::Bitmap, "setWindowBitmap");
    // A bitmap handle that is not accepted leaves the window's picture and size as they were.
    if (!picture) return;
    const BitmapRecord& size = w().bitmaps[static_cast<size_t>(picture->index)];
    WindowRect& rect = record->rect;
    // The window takes the picture's size and keeps its top left corner: at (10, 20), a 300 by 200
    // picture sets right to 310 and bottom to 220.
    rect.right = rect.left + size.width;
    rect.bottom = rect.top + size.height;
    record->hasBitmap = true;
    happen(What::Bitmap).window = reinterpret_cast<uintptr_t>(window);
}

void windowRect(Window window, WindowRect* rect) {
    *rect = WindowRect{0, 0, 0, 0};
    // The rectangle is zeroed beforehand, so after a failure the caller reads an empty one and not
    // stale numbers.
    if (injected(Call::WindowRect)) return;
    WindowRecord* record = windowOf(window, "windowRect");
    if (record) *rect = record->rect;
}

int screenWidth() {
    // A failure reads as a width of 0, which callers that centre a window have to expect.
    if (injected(Call::ScreenWidth)) return 0;
    return w().screenWidth;
}

int screenHeight() {
    if (injected(Call::ScreenHeight)) return 0;
    return w().screenHeight;
}

void moveWindow(Window window, int x, int y) {
    if (injected(Call::MoveWindow)) return;
    WindowRecord* record = windowOf(window, "moveWindow");
    if (!record) return;
    WindowRect& rect = record->rect;
    // Both must be taken before the next line, because rect refers to the record being
    // overwritten. A 300 by 200 window moved to (50, 60) ends at (350, 260).
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    rect = WindowRect{x, y, x + width, y + height};
    Happening& moved = happen(What::Move);
    moved.window = reinterpret_cast<uintptr_t>(window);
    moved.x = x;
    moved.y = y;
}

void updateWindow(Window window) {
    if (injected(Call::UpdateWindow)) return;
    WindowRecord* record = windowOf(window, "updateWindow");
    if (!record) return;
    happen(What::Update).window = reinterpret_cast<uintptr_t>(window);
}

int startTimer(Window window, void (*tick)(Window window)) {
    if (injected(Call::StartTimer)) return 0;
    // A null window makes a thread timer, which runs as well (but stopTimer cannot reach it).
    if (window && !windowOf(window, "startTimer")) return 0;
    // There is room for one timer, so a second start replaces its window and callback. The first
    // tick comes when messages are pumped, not here.
    w().timerRunning = true;
    w().timerWindow = reinterpret_cast<uintptr_t>(window);
    w().timerTick = tick;
    happen(What::TimerStart);
    return 1;
}

void stopTimer(Window window) {
    if (injected(Call::StopTimer)) return;
    // The window has to be the one the timer was started with. Stopping a timer twice ends here
    // too, with an error and no second TimerStop.
    if (!w().timerRunning || !window || reinterpret_cast<uintptr_t>(window) != w().timerWindow) {
        if (window) lookup(window, Kind::Window, "stopTimer");  // records a stale handle
        setError(ErrorInvalidTimerHandle);
        return;
    }
    w().timerRunning = false;
    happen(What::TimerStop);
}

// Returns 1 after a dispatched tick, so the caller goes on, and 0 to end the loop.
int pumpMessage() {
    if (injected(Call::PumpMessage)) return 0;  // the seam ends the loop on an error
    World& world = w();
    if (world.quitPosted) {
        // The quit is used up, so a later message loop can run again. It is tested before the
        // timer, so no further tick runs once it is posted.
        world.quitPosted = false;
        return 0;
    }
    // Without a timer no message could arrive. The cap also ends a loop whose timer runs but which
    // does not quit.
    if (!world.timerRunning || world.ticks >= TickCap) {
        world.hung = true;  // the real loop would wait for ever
        return 0;
    }
    runTick();
    return 1;
}

void postQuitMessage() {
    if (injected(Call::PostQuitMessage)) return;
    // Only a flag: the running tick finishes, and the next pumpMessage ends the loop.
    w().quitPosted = true;
    happen(What::Quit);
}

void showMessageBox(const char* text, const char* caption, unsigned iconStyle) {
    if (injected(Call::ShowMessageBox)) return;
    World& world = w();
    // Recorded and filled in before any tick runs, so the reference is no longer used when ticks
    // add further happenings.
    Happening& box = happen(What::MessageBox, text ? text : "");
    box.second = caption ? caption : "";
    box.x = (int)iconStyle;
    // The box's modal loop dispatches the thread's timer messages too; a box shown from
    // within such a tick does not dispatch again.
    if (world.boxDepth > 0) return;
    // Raised while ticks run, so a callback that shows a box of its own records it and returns at
    // once instead of recursing.
    world.boxDepth++;
    for (int i = 0; i < world.ticksDuringBox; i++) {
        // Tested before each tick, since the previous one may have changed any of the three. A
        // posted quit is left set for pumpMessage to consume.
        if (world.quitPosted || !world.timerRunning || world.ticks >= TickCap) break;
        runTick();
    }
    world.boxDepth--;
}

void openWebPage(const char* url) {
    if (injected(Call::OpenWebPage)) return;
    // A null address is recorded as an empty text, so openedUrls still shows the call.
    happen(What::WebPage, url ? url : "");
}
